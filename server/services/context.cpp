/*
 * Reads call arguments by position and type, reads the server clock, and makes the access checks
 * handlers run before touching data. Get throws BadRequestError for a missing parameter or one of
 * another type, and the Arg functions build on it. Now, Today and EpochSeconds use config.clock
 * when it is set, else the system clock. CanActFor decides whether a caller acts for an account.
 * CheckAccount, RecordAccount and CheckDocument call it and turn a refusal into ForbiddenError,
 * while RecordAccount first runs CheckRecord to tie the login record to the session's user and
 * computer.
 */
#include "server/services/context.h"

#include "common/dates.h"

namespace {

// std::get_if matches only the exact alternative, so a double where an int32 is expected is
// rejected, not converted. The reference returned points into `in`.
template <class T> const T& Get(const std::vector<Value>& in, std::size_t i, const char* kind) {
    if (i >= in.size()) {
        throw BadRequestError("parameter " + std::to_string(i) + " is missing");
    }
    const T* v = std::get_if<T>(&in[i]);
    if (v == nullptr) {
        throw BadRequestError("parameter " + std::to_string(i) + " must be " + kind);
    }
    return *v;
}

} // namespace

std::string ServiceContext::Now() const {
    return LocalDateTimeText(config.clock ? config.clock() : std::chrono::system_clock::now());
}

std::int64_t ServiceContext::EpochSeconds() const {
    auto now = config.clock ? config.clock() : std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
}

std::string ServiceContext::Today() const {
    // The first 10 characters of "YYYY-MM-DDTHH:MM:SS" are "YYYY-MM-DD".
    return Now().substr(0, 10);
}

std::int32_t ArgInt(const std::vector<Value>& in, std::size_t i) {
    return Get<std::int32_t>(in, i, "an integer");
}

double ArgDouble(const std::vector<Value>& in, std::size_t i) {
    return Get<double>(in, i, "a number");
}

const std::string& ArgString(const std::vector<Value>& in, std::size_t i) {
    return Get<std::string>(in, i, "a string");
}

std::shared_ptr<TSonucBilgisi> ArgLogin(const std::vector<Value>& in, std::size_t i) {
    auto record = std::dynamic_pointer_cast<TSonucBilgisi>(Get<ObjectPtr>(in, i, "a login record"));
    if (!record) {
        throw BadRequestError("parameter " + std::to_string(i) + " must be a login record, not nil");
    }
    return record;
}

std::string ClipText(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    std::size_t cut = bytes;
    // Bytes of the form 10xxxxxx continue a character, so the cut steps back to that character's
    // lead byte and drops it whole. For example, "aç" (a, 0xC3, 0xA7) clipped to 2 bytes finds
    // 0xA7 at position 2, steps back to 1 and answers "a".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut);
}

bool CanActFor(soci::session& sql, const Caller& caller, std::int64_t accountId) {
    if (accountId <= 0) {
        return false;
    }
    if (caller.IsDealer()) {
        return caller.accountId == accountId;
    }
    if (caller.IsRep()) {
        // A representative may act for an account only when rep_accounts pairs his repId with it.
        // A caller who is neither representative nor dealer, unknown or inactive, gets false.
        return QueryInt(sql, "SELECT COUNT(*) FROM rep_accounts WHERE rep_id = :r AND account_id = :a",
                        Params().Add("r", caller.repId).Add("a", accountId)) > 0;
    }
    return false;
}

void CheckRecord(const Caller& caller, const TSonucBilgisi& record) {
    if (record.Sirano() != caller.userId || record.BILGISAYARID() != caller.computerId) {
        throw ForbiddenError("The login record does not belong to this session");
    }
}

bool CheckAccount(soci::session& sql, const Caller& caller, std::int64_t accountId) {
    if (accountId <= 0) {
        return false;
    }
    if (!CanActFor(sql, caller, accountId)) {
        throw ForbiddenError("Account " + std::to_string(accountId) + " is not yours to see");
    }
    return true;
}

std::int64_t RecordAccount(soci::session& sql, const Caller& caller, const TSonucBilgisi& record) {
    CheckRecord(caller, record);
    return CheckAccount(sql, caller, record.CARINO()) ? record.CARINO() : 0;
}

bool CheckDocument(soci::session& sql, const Caller& caller, const std::string& query, std::int64_t id) {
    std::int64_t account = QueryInt(sql, query, Params().Add("id", id));
    // A query answer of 0 is read as no such document, which returns false rather than throwing.
    if (account == 0) {
        return false;
    }
    if (!CanActFor(sql, caller, account)) {
        throw ForbiddenError("Document " + std::to_string(id) + " is not yours to see");
    }
    return true;
}
