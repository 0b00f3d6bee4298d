/*
 * Reads the restaurant from JSON. currency and show_product_images pass their initializers ("MAD",
 * true) as the reader's third argument, and payment_methods becomes PaymentMethodOption records.
 */
#include "models/restaurant_info.h"

#include "models/json_read.h"

RestaurantInfo RestaurantInfo::fromJson(const QJsonObject &json)
{
    RestaurantInfo restaurant;
    restaurant.name = JsonRead::text(json, "name");
    restaurant.currency = JsonRead::text(json, "currency", restaurant.currency);
    restaurant.showProductImages = JsonRead::boolean(json, "show_product_images", restaurant.showProductImages);
    restaurant.paymentMethods = JsonRead::records<PaymentMethodOption>(json, "payment_methods");
    return restaurant;
}
