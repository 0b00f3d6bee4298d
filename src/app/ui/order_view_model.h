#pragma once

#include "models/waiter_order.h"
#include "models/waiter_table.h"
#include "ui/cart_line.h"
#include "ui/product_catalog.h"
#include "ui/screen_view_model.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QSet>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <optional>

// The product tiles of the order screen.
class ProductTilesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { LabelRole = Qt::UserRole + 1, PriceRole, ImageRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void show(const ProductCatalog *catalog, QList<ProductCatalog::Entry> entries, QString language, QString currency);
    [[nodiscard]] const QList<ProductCatalog::Entry> &entries() const { return m_entries; }

private:
    const ProductCatalog *m_catalog = nullptr;
    QList<ProductCatalog::Entry> m_entries;
    QString m_language;
    QString m_currency;
};

// The order screen: the menu, its categories and the search, the product tiles, the options
// sheet, the cart with its total, leaving with a cart, sending, and what follows a send
// (preparation tickets, the sent dialog, labels, payment, closing).
class OrderViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString placeLabel READ placeLabel NOTIFY appStateChanged)
    Q_PROPERTY(QString placeHint READ placeHint NOTIFY appStateChanged)
    Q_PROPERTY(bool hasMenu READ hasMenu NOTIFY menuChanged)
    Q_PROPERTY(QVariantList menus READ menus NOTIFY menuChanged)
    Q_PROPERTY(bool menuSelectorVisible READ menuSelectorVisible NOTIFY menuChanged)
    Q_PROPERTY(int currentMenuIndex READ currentMenuIndex NOTIFY menuChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY menuChanged)
    Q_PROPERTY(bool allCategoriesSelected READ allCategoriesSelected NOTIFY menuChanged)
    Q_PROPERTY(bool categoriesVisible READ categoriesVisible NOTIFY searchChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool clearSearchVisible READ clearSearchVisible NOTIFY searchChanged)
    Q_PROPERTY(ProductTilesModel *products READ products CONSTANT)
    Q_PROPERTY(bool noProductsVisible READ noProductsVisible NOTIFY productsChanged)
    Q_PROPERTY(bool showImages READ showImages NOTIFY appStateChanged)
    Q_PROPERTY(bool picturesShown READ picturesShown NOTIFY picturesShownChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY cartChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY cartChanged)
    Q_PROPERTY(bool cartEnabled READ cartEnabled NOTIFY cartChanged)
    Q_PROPERTY(QString cartButtonText READ cartButtonText NOTIFY cartChanged)
    Q_PROPERTY(QString note READ note NOTIFY cartChanged)
    Q_PROPERTY(QString optionsTitle READ optionsTitle NOTIFY optionsChanged)
    Q_PROPERTY(QVariantList optionRows READ optionRows NOTIFY optionsChanged)
    Q_PROPERTY(QString sentReference READ sentReference NOTIFY sentChanged)
    Q_PROPERTY(QString sentTitle READ sentTitle NOTIFY sentChanged)
    Q_PROPERTY(bool online READ online NOTIFY appStateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY appStateChanged)
    Q_PROPERTY(bool sentPrintLabelsVisible READ sentPrintLabelsVisible NOTIFY sentChanged)
    Q_PROPERTY(bool sentCheckoutVisible READ sentCheckoutVisible NOTIFY sentChanged)

public:
    static constexpr auto kNoPrice = "Ce produit n’a pas de prix. Demandez au responsable de le définir.";
    static constexpr int kNoPriceMessageMs = 4000;
    static constexpr std::chrono::milliseconds kPrepareSearchDelay{200};
    // After the index is built, and once the page has slid in, what was freed on the way goes
    // back to the system.
    static constexpr std::chrono::milliseconds kReleaseMemoryDelay{300};

    explicit OrderViewModel(QObject *parent = nullptr);

    // The screen's inputs, fixed for its life: a table id (or nothing) and the service mode
    // ("takeaway" or empty). The table is read from the state at this moment.
    Q_INVOKABLE void start(const QVariant &tableId, const QString &serviceMode);

    [[nodiscard]] QString placeLabel() const;
    [[nodiscard]] QString placeHint() const;
    [[nodiscard]] bool hasMenu() const { return m_menuIndex >= 0; }
    [[nodiscard]] QVariantList menus() const;
    [[nodiscard]] bool menuSelectorVisible() const { return state().menus.size() >= 2; }
    [[nodiscard]] int currentMenuIndex() const { return m_menuIndex; }
    // Chooses a menu by its place in the list; the category goes back to all.
    Q_INVOKABLE void selectMenu(int index);
    // One row per category of the current menu: id, label, selected.
    [[nodiscard]] QVariantList categories() const;
    [[nodiscard]] bool allCategoriesSelected() const { return !m_categoryId.has_value(); }
    [[nodiscard]] bool categoriesVisible() const { return m_search.trimmed().isEmpty(); }
    // A category id, or nothing for all categories.
    Q_INVOKABLE void selectCategory(const QVariant &categoryId);
    [[nodiscard]] QString search() const { return m_search; }
    void setSearch(const QString &search);
    [[nodiscard]] bool clearSearchVisible() const { return !m_search.isEmpty(); }
    [[nodiscard]] ProductTilesModel *products() { return &m_products; }
    [[nodiscard]] bool noProductsVisible() const { return m_products.rowCount() == 0; }
    [[nodiscard]] bool showImages() const { return state().showProductImages; }
    // Tiles with pictures: the waiter shows product pictures and the menu has at least one
    // (a menu without any would show every tile as an empty placeholder).
    [[nodiscard]] bool picturesShown() const { return showImages() && m_menuHasPictures; }
    // As many tiles as fit at their narrowest (kMinPictureTileWidth with pictures,
    // kMinTextTileWidth without), and never fewer than 3 from 600 wide, or 2 below.
    Q_INVOKABLE int columnsFor(qreal width) const { return columnsForWidth(width, picturesShown()); }
    [[nodiscard]] static int columnsForWidth(qreal width, bool pictures);
    // With pictures: the tile's width × 0.85 + 82 (the grid has 12 of padding each side);
    // without: 46.
    Q_INVOKABLE qreal tileHeight(qreal width) const;
    [[nodiscard]] static qreal tileHeightFor(qreal width, bool pictures);
    static constexpr qreal kMinPictureTileWidth = 200;
    static constexpr qreal kMinTextTileWidth = 220;

    // Tapping a tile: refused without a price, through the options sheet when the product
    // has options the menu knows, otherwise straight into the cart.
    Q_INVOKABLE void addProduct(int row);
    [[nodiscard]] QString optionsTitle() const;
    // One row per option of the sheet: id, label, subtitle (the delta), checked.
    [[nodiscard]] QVariantList optionRows() const;
    Q_INVOKABLE void toggleOption(int row);
    // "Ajouter": the ticked options, possibly none.
    Q_INVOKABLE void confirmOptions();
    Q_INVOKABLE void dismissOptions();

    [[nodiscard]] int itemCount() const { return itemCountOf(m_cart); }
    [[nodiscard]] QString totalText() const { return money(totalOf(m_cart)); }
    [[nodiscard]] bool cartEnabled() const { return !m_cart.isEmpty(); }
    // "Panier (3)".
    [[nodiscard]] QString cartButtonText() const;
    [[nodiscard]] QString note() const { return m_note; }
    [[nodiscard]] const QList<CartLine> &cart() const { return m_cart; }
    [[nodiscard]] std::optional<WaiterTable> table() const { return m_table; }

    // Back or Escape: closes at once with an empty cart or when the restaurant does not ask,
    // otherwise asks first.
    Q_INVOKABLE void requestLeave();
    // "Jeter le panier" in that dialog.
    Q_INVOKABLE void discardCart();
    // Opens the cart sheet unless the cart is empty.
    Q_INVOKABLE void openCart();

    // The cart sheet's change callback: the note and the lines, in order.
    void updateCart(const QList<CartLine> &lines, const QString &note);
    // The cart sheet's send: the created order, or nothing after a failure (already shown).
    QCoro::Task<std::optional<WaiterOrder>> sendOrder(QList<CartLine> lines, QString note);
    // The cart sheet closed answering an order: tickets, the sent dialog, closing.
    void cartSentOrder(const WaiterOrder &order);

    [[nodiscard]] QString sentReference() const { return m_sent ? m_sent->reference : QString(); }
    // The sent dialog's title: sent to the kitchen, or queued until the network is back (an
    // order built here, with a negative id).
    [[nodiscard]] QString sentTitle() const;
    [[nodiscard]] bool online() const { return state().online; }
    [[nodiscard]] QString statusText() const { return connectionText(); }
    [[nodiscard]] bool sentPrintLabelsVisible() const;
    [[nodiscard]] bool sentCheckoutVisible() const;
    // The sent dialog's answer: "close" (or a dismissed dialog), "print" or "pay".
    Q_INVOKABLE void chooseAfterSend(const QString &choice);
    // The payment sheet opened from the sent dialog has finished; its note goes with the
    // confirmation.
    Q_INVOKABLE void paymentFinished(bool paid, const QString &note = QString());
    // The order that was sent, for the payment sheet.
    Q_INVOKABLE QVariant sentOrder() const;

signals:
    void menuChanged();
    void picturesShownChanged();
    void searchChanged();
    void productsChanged();
    void cartChanged();
    void optionsChanged();
    void sentChanged();
    void optionsRequested();
    void cartRequested();
    void leaveConfirmationRequested();
    void orderSentDialogRequested();
    void paymentRequested();
    // The screen closes; `sent` after a successful send.
    void closeRequested(bool sent);

protected:
    void stateChanged() override;

private:
    void refreshMenu();
    void refreshProducts();
    void addLine(const WaiterItem &item, const QList<MenuOption> &options);
    [[nodiscard]] QString currency() const;
    QCoro::Task<> _afterSend(WaiterOrder order);
    QCoro::Task<> _printLabelsAndClose(WaiterOrder order);
    // Closes the screen once; `sent` after a successful send.
    void finish(bool sent);

    std::optional<WaiterTable> m_table;
    QString m_serviceMode;
    bool m_started = false;
    std::optional<qint64> m_selectedMenuId;
    std::optional<qint64> m_categoryId;
    int m_menuIndex = -1;
    bool m_menuHasPictures = false;
    QList<WaiterMenu> m_menus; // the state's list the catalogue was built from
    QString m_menusLanguage;
    ProductCatalog m_catalog;
    ProductTilesModel m_products;
    QString m_search;
    QList<CartLine> m_cart;
    QString m_note;
    std::optional<WaiterItem> m_optionsItem;
    QList<MenuOption> m_optionsOffered;
    QSet<qint64> m_optionsChosen;
    std::optional<WaiterOrder> m_sent;
    bool m_finished = false;
};
