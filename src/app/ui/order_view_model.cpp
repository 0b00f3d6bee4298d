/*
 * Drives the order-taking screen: the place, the menu and category choice, the search, a product
 * grid model, the options sheet and the cart. refreshMenu picks the menu from the state and
 * rebuilds the catalogue only when the menus or the locale changed. refreshProducts then fills
 * ProductTilesModel with entries of that catalogue, which the model reads through a pointer on
 * each call to data. Adding a product either puts a line straight into the cart or opens the
 * options sheet, whose choices are kept until confirmOptions or dismissOptions. start must run
 * once before the menu follows state changes, and finish closes the screen once.
 */
#include "ui/order_view_model.h"

#include "core/memory_release.h"
#include "i18n/money_format.h"
#include "models/localized_name.h"

#include <QQmlEngine>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Only web addresses are loaded as product pictures; anything else shows the placeholder.
QString pictureAddress(const std::optional<QString> &imageUrl)
{
    // Whitespace around the address is ignored; a missing or blank one gives an empty string.
    if (!imageUrl || imageUrl->trimmed().isEmpty())
        return {};
    const QUrl url(imageUrl->trimmed());
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, so HTTPS passes; a file, data or schemeless address
    // gives an empty string.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url.toString();
}

// A product of the menu has a picture to load.
bool menuHasPictures(const WaiterMenu &menu)
{
    for (const WaiterCategory &category : menu.categories) {
        for (const WaiterItem &item : category.items) {
            // Stops at the first product with a loadable picture.
            if (!pictureAddress(item.imageUrl).isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

int ProductTilesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ProductTilesModel::data(const QModelIndex &index, int role) const
{
    // Before the first show there is no catalogue, and every role reads as empty.
    if (!index.isValid() || !m_catalog || index.row() >= m_entries.size())
        return {};
    const WaiterItem &product = m_catalog->item(m_entries.at(index.row()));
    switch (role) {
    case LabelRole:
        return product.label(m_language);
    case PriceRole:
        return product.price ? formatMoney(*product.price, m_currency) : QString();
    case ImageRole:
        return pictureAddress(product.imageUrl);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProductTilesModel::roleNames() const
{
    return {{LabelRole, "label"}, {PriceRole, "price"}, {ImageRole, "imageUrl"}};
}

void ProductTilesModel::show(const ProductCatalog *catalog, QList<ProductCatalog::Entry> entries, QString language,
                             QString currency)
{
    beginResetModel();
    // The model keeps only the pointer, so the catalogue must stay alive while these entries are
    // shown.
    m_catalog = catalog;
    m_entries = std::move(entries);
    m_language = std::move(language);
    m_currency = std::move(currency);
    endResetModel();
}

OrderViewModel::OrderViewModel(QObject *parent) : ScreenViewModel(parent)
{
    // Whether pictures are shown is read again at each application state change.
    connect(this, &ScreenViewModel::appStateChanged, this, &OrderViewModel::picturesShownChanged);
}

void OrderViewModel::start(const QVariant &tableId, const QString &serviceMode)
{
    // Only the first call counts; a later one keeps the table and service mode already set.
    if (m_started)
        return;
    m_started = true;
    m_serviceMode = serviceMode;
    if (tableId.isValid() && !tableId.isNull()) {
        const qint64 id = tableId.toLongLong();
        // A table id missing from the state still gives a table holding that id, with its other
        // fields at their defaults.
        WaiterTable found;
        found.id = id;
        for (const WaiterTable &table : state().tables) {
            if (table.id == id) {
                found = table;
                break;
            }
        }
        m_table = found;
        m_selectedMenuId = found.menuId;
    }
    // Start again from the table's menu, whatever was shown before.
    m_menus.clear();
    m_menuIndex = -1;
    refreshMenu();
    emit appStateChanged();
}

QString OrderViewModel::placeLabel() const
{
    if (m_table)
        return m_table->name;
    return m_serviceMode == QLatin1String("takeaway") ? strings().takeAway() : strings().tableOrderHint();
}

QString OrderViewModel::placeHint() const
{
    const AppStrings texts = strings();
    if (!m_table)
        return m_serviceMode == QLatin1String("takeaway") ? texts.takeAwayHint() : texts.noTableHint();
    QString hint = m_table->code;
    if (m_table->capacity)
        hint += QStringLiteral(" · ") + texts.guestCount(*m_table->capacity);
    return hint;
}

QVariantList OrderViewModel::menus() const
{
    QVariantList rows;
    for (const WaiterMenu &menu : state().menus)
        rows.append(QVariantMap{{QStringLiteral("id"), menu.id},
                                {QStringLiteral("label"), localizedName(menu.names, menu.name, language())}});
    return rows;
}

void OrderViewModel::selectMenu(int index)
{
    const QList<WaiterMenu> &all = state().menus;
    if (index < 0 || index >= all.size())
        return;
    m_selectedMenuId = all.at(index).id;
    // A new menu starts with no category chosen.
    m_categoryId.reset();
    refreshMenu();
}

QVariantList OrderViewModel::categories() const
{
    QVariantList rows;
    if (!hasMenu())
        return rows;
    for (const WaiterCategory &category : m_catalog.menu().categories)
        rows.append(QVariantMap{{QStringLiteral("id"), category.id},
                                {QStringLiteral("label"), localizedName(category.names, category.name, language())},
                                {QStringLiteral("selected"), m_categoryId == category.id}});
    return rows;
}

void OrderViewModel::selectCategory(const QVariant &categoryId)
{
    std::optional<qint64> chosen;
    if (categoryId.isValid() && !categoryId.isNull())
        chosen = categoryId.toLongLong();
    // An invalid or null value means no category; choosing the current one again does nothing.
    if (chosen == m_categoryId)
        return;
    m_categoryId = chosen;
    emit menuChanged();
    refreshProducts();
}

void OrderViewModel::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    emit searchChanged();
    refreshProducts();
}

int OrderViewModel::columnsForWidth(qreal width, bool pictures)
{
    const int least = width >= 600 ? 3 : 2;
    const qreal narrowest = pictures ? kMinPictureTileWidth : kMinTextTileWidth;
    // The grid's 12 of padding each side, 8 between tiles.
    const int fitting = int((width - 24 + 8) / (narrowest + 8));
    return std::max(least, fitting);
}

qreal OrderViewModel::tileHeight(qreal width) const
{
    return tileHeightFor(width, picturesShown());
}

qreal OrderViewModel::tileHeightFor(qreal width, bool pictures)
{
    // Text-only tiles have a fixed height of 46.
    if (!pictures)
        return 46;
    const int columns = columnsForWidth(width, pictures);
    // The tile's width is the width less padding and gaps, shared by the columns; the height is
    // 0.85 of it plus 82. With 3 columns at 600: (600 − 24 − 16) / 3 ≈ 186.7, times 0.85 plus 82 ≈
    // 240.7.
    return ((width - 24 - (columns - 1) * 8) / columns) * 0.85 + 82;
}

void OrderViewModel::addProduct(int row)
{
    if (row < 0 || row >= m_products.entries().size() || isClosed())
        return;
    const WaiterItem product = m_catalog.item(m_products.entries().at(row));
    // An unpriced product cannot be ordered, and a message says so.
    if (!product.price) {
        showMessage(QString::fromUtf8(kNoPrice), kNoPriceMessageMs);
        return;
    }
    QList<MenuOption> offered;
    // Option ids the menu does not know are skipped; when none remain, the product is added at
    // once.
    for (const qint64 id : product.optionIds) {
        if (const std::optional<MenuOption> option = m_catalog.menu().option(id))
            offered.append(*option);
    }
    if (offered.isEmpty()) {
        addLine(product, {});
        return;
    }
    m_optionsItem = product;
    m_optionsOffered = offered;
    m_optionsChosen.clear();
    emit optionsChanged();
    emit optionsRequested();
}

QString OrderViewModel::optionsTitle() const
{
    return m_optionsItem ? m_optionsItem->label(language()) : QString();
}

QVariantList OrderViewModel::optionRows() const
{
    QVariantList rows;
    for (const MenuOption &option : m_optionsOffered) {
        QString subtitle;
        // A positive delta gets a plus sign, a negative one is shown as money formats it, and zero
        // gets no subtitle.
        if (option.priceDelta > 0)
            subtitle = QLatin1Char('+') + money(option.priceDelta);
        else if (option.priceDelta < 0)
            subtitle = money(option.priceDelta);
        rows.append(QVariantMap{{QStringLiteral("id"), option.id},
                                {QStringLiteral("label"), option.label(language())},
                                {QStringLiteral("subtitle"), subtitle},
                                {QStringLiteral("checked"), m_optionsChosen.contains(option.id)}});
    }
    return rows;
}

void OrderViewModel::toggleOption(int row)
{
    if (row < 0 || row >= m_optionsOffered.size())
        return;
    // Choices are kept by option id, so a toggle marks or unmarks that option.
    const qint64 id = m_optionsOffered.at(row).id;
    if (m_optionsChosen.contains(id))
        m_optionsChosen.remove(id);
    else
        m_optionsChosen.insert(id);
    emit optionsChanged();
}

void OrderViewModel::confirmOptions()
{
    if (!m_optionsItem)
        return;
    QList<MenuOption> chosen;
    // The chosen options keep the order in which they were offered.
    for (const MenuOption &option : m_optionsOffered) {
        if (m_optionsChosen.contains(option.id))
            chosen.append(option);
    }
    // Copied before dismissOptions, which clears m_optionsItem.
    const WaiterItem product = *m_optionsItem;
    dismissOptions();
    addLine(product, chosen);
}

void OrderViewModel::dismissOptions()
{
    m_optionsItem.reset();
    m_optionsOffered.clear();
    m_optionsChosen.clear();
    emit optionsChanged();
}

void OrderViewModel::addLine(const WaiterItem &item, const QList<MenuOption> &options)
{
    CartLine line{item, options, 1};
    // The same product with the same options adds to an existing line, up to kMaxQuantity, instead
    // of making a new line.
    const QString key = line.key();
    for (CartLine &existing : m_cart) {
        if (existing.key() == key) {
            existing.quantity = std::min(existing.quantity + 1, CartLine::kMaxQuantity);
            emit cartChanged();
            return;
        }
    }
    m_cart.append(line);
    emit cartChanged();
}

QString OrderViewModel::cartButtonText() const
{
    return strings().cart() + QStringLiteral(" (") + QString::number(itemCount()) + QLatin1Char(')');
}

void OrderViewModel::requestLeave()
{
    if (m_finished)
        return;
    // Asks first only when the cart has lines and the state wants leaving a cart confirmed;
    // otherwise the cart is dropped at once.
    if (!m_cart.isEmpty() && state().waiterConfirmCartLeave) {
        emit leaveConfirmationRequested();
        return;
    }
    discardCart();
}

void OrderViewModel::discardCart()
{
    finish(false);
}

void OrderViewModel::openCart()
{
    if (!m_cart.isEmpty() && !m_finished)
        emit cartRequested();
}

void OrderViewModel::updateCart(const QList<CartLine> &lines, const QString &note)
{
    m_note = note;
    // The cart is keyed: a repeated key replaces the line stored under it, in its place.
    QList<CartLine> cart;
    for (const CartLine &line : lines) {
        // Lines A, B, A' with A and A' on one key give A', B.
        auto existing =
            std::find_if(cart.begin(), cart.end(), [&line](const CartLine &kept) { return kept.key() == line.key(); });
        if (existing != cart.end())
            *existing = line;
        else
            cart.append(line);
    }
    m_cart = cart;
    emit cartChanged();
}

QString OrderViewModel::currency() const
{
    const AppState &current = state();
    return current.restaurant ? current.restaurant->currency : QStringLiteral("MAD");
}

void OrderViewModel::finish(bool sent)
{
    // closeRequested is emitted once; requestLeave and openCart also stop after it.
    if (m_finished)
        return;
    m_finished = true;
    emit closeRequested(sent);
}

void OrderViewModel::stateChanged()
{
    // Before start the menu is not followed.
    if (m_started)
        refreshMenu();
    // The cart's and the sheet's texts follow the language and the currency.
    emit cartChanged();
    emit optionsChanged();
}

void OrderViewModel::refreshMenu()
{
    const AppState &current = state();
    int index = -1;
    // A selected menu no longer in the state, or no selection at all, falls back to the first
    // menu; with no menus the index stays −1.
    for (int i = 0; i < current.menus.size(); ++i) {
        if (m_selectedMenuId && current.menus.at(i).id == *m_selectedMenuId) {
            index = i;
            break;
        }
    }
    if (index < 0 && !current.menus.isEmpty())
        index = 0;
    // Most state changes (a floor-plan poll) leave the menus as they were: nothing to redo.
    if (index == m_menuIndex && current.menus.isSharedWith(m_menus) && current.locale == m_menusLanguage)
        return;
    // isSharedWith is true only when the state still holds the same list data, not an equal copy,
    // so a rebuilt but identical menu list still redoes the catalogue.
    m_menus = current.menus;
    m_menusLanguage = current.locale;
    m_menuIndex = index;
    if (index >= 0)
        m_catalog.setMenu(current.menus.at(index), current.locale);
    else
        m_catalog.setMenu(WaiterMenu{}, current.locale);
    m_menuHasPictures = index >= 0 && menuHasPictures(current.menus.at(index));
    emit menuChanged();
    emit picturesShownChanged();
    // Products are refilled after the menu, so they come from the new catalogue.
    refreshProducts();
    // The search index is built once the screen is up (or at the first search, if sooner), so
    // that opening a large menu is not delayed by it.
    if (!m_catalog.searchPrepared()) {
        // The timer's context drops the call if the screen goes first.
        QTimer::singleShot(kPrepareSearchDelay, this, [this] {
            m_catalog.prepareSearch();
            // The index's scratch, the covered home screen's cards and the pages' script
            // objects left behind: the heap keeps what is freed until it is handed back.
            QTimer::singleShot(kReleaseMemoryDelay, this, [this] {
                if (QQmlEngine *engine = qmlEngine(this))
                    engine->collectGarbage();
                releaseFreedMemory();
            });
        });
    }
}

void OrderViewModel::refreshProducts()
{
    QList<ProductCatalog::Entry> entries;
    if (hasMenu())
        entries = m_catalog.products(m_categoryId, m_search);
    m_products.show(&m_catalog, std::move(entries), language(), currency());
    emit productsChanged();
}
