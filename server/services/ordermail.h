#pragma once

#include "server/services/context.h"

#include <cstdint>

// Writes the confirmation mail of a new order into the outbox, in the order's own transaction
// (so the mail exists exactly when the order does): to the dealer's mail address and, when a
// sales representative placed the order, to his as well. Nothing when neither has a usable
// address.
void QueueOrderConfirmation(const ServiceContext& ctx, soci::session& sql, const Caller& caller,
                            std::int64_t order, std::int64_t account);
