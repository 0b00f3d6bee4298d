/*
 * Reads a reservation from JSON, keeping only its `name`.
 */
#include "models/table_reservation.h"

#include "models/json_read.h"

TableReservation TableReservation::fromJson(const QJsonObject &json)
{
    TableReservation reservation;
    reservation.name = JsonRead::text(json, "name");
    return reservation;
}
