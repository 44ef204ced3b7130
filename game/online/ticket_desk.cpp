// Keeping a game ticket in hand for the next game screen.
#include "game/online/ticket_desk.h"

#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/online/backoff.h"
#include "game/online/db_manager.h"
#include "game/online/services.h"
#include "services/games_client.h"

namespace game {

void TicketDesk::keep(eng::Engine& engine, const std::string& account, double now) {
    if (!due(now)) return;
    held_.reset();
    asking_ = true;
    std::weak_ptr<int> alive = alive_;
    const auto mine = [alive] { return !alive.expired(); };
    eng::Engine* e = &engine;
    freshIdToken(engine, [this, e, mine, account](bool ok) {
        if (!mine()) return;
        OnlineServices* services = OnlineServices::of(*e);
        if (!ok || !services || !services->games)
            return answered(std::nullopt, account, e->time().realTime());
        services->games->requestTicket(
            currentIdToken(), [this, e, mine, account](const svc::Result<wire::Ticket>& r) {
                if (!mine() || r.canceled()) return;
                if (r.faulted()) eng::Log::warning("no game ticket: " + r.error);
                answered(r.completed() ? std::optional(r.value) : std::nullopt, account,
                         e->time().realTime());
            });
    });
}

void TicketDesk::answered(std::optional<wire::Ticket> ticket, const std::string& account,
                          double now) {
    asking_ = false;
    handsOutNone_ = ticket && ticket->ticket.empty();
    if (handsOutNone_) {
        nextAsk_ = now + kLastRetry;
        return;
    }
    // a ticket already past its end would only be asked for again at once
    if (ticket && ticket->expiresAt > ticket->issuedAt) {
        failures_ = 0;
        held_ = Held{std::move(*ticket), account,
                     now + double(ticket->expiresAt - ticket->issuedAt) / 2};
        return;
    }
    ++failures_;
    nextAsk_ = now + backoffSeconds(failures_, kFirstRetry, kLastRetry);
}

std::optional<wire::Ticket> TicketDesk::take(const std::string& account, double now) {
    std::optional<Held> held = std::exchange(held_, std::nullopt);
    if (held && held->account == account && now < held->staleAt) return std::move(held->ticket);
    return std::nullopt;
}

}  // namespace game
