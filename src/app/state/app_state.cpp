/*
 * Builds the next AppState from a copy of the current one, overwriting only the fields that a
 * change carries.
 */
#include "state/app_state.h"

namespace {
// Plain fields can only be replaced, never emptied: an absent change leaves the copied value.
template <typename T>
void apply(T &field, const std::optional<T> &change)
{
    if (change)
        field = *change;
}

// The clear flag is checked first, so {.error = "x", .clearError = true} leaves no error. Because
// an empty change means "keep", clearing is the only way to empty these fields.
template <typename T>
void applyOptional(std::optional<T> &field, const std::optional<T> &change, bool clear)
{
    if (clear)
        field.reset();
    else if (change)
        field = change;
}
} // namespace

AppState AppState::copyWith(const AppStateChanges &changes) const
{
    AppState next = *this;
    apply(next.phase, changes.phase);
    applyOptional(next.waiter, changes.waiter, changes.clearWaiter);
    applyOptional(next.restaurant, changes.restaurant, changes.clearRestaurant);
    apply(next.tables, changes.tables);
    apply(next.menus, changes.menus);
    apply(next.locale, changes.locale);
    apply(next.showProductImages, changes.showProductImages);
    apply(next.waiterShowOrderSentConfirmation, changes.waiterShowOrderSentConfirmation);
    apply(next.waiterConfirmCartLeave, changes.waiterConfirmCartLeave);
    apply(next.ticketNumberMode, changes.ticketNumberMode);
    apply(next.online, changes.online);
    apply(next.busy, changes.busy);
    apply(next.pendingCount, changes.pendingCount);
    apply(next.updates, changes.updates);
    applyOptional(next.error, changes.error, changes.clearError);
    applyOptional(next.notice, changes.notice, changes.clearNotice);
    return next;
}
