#pragma once

// What the distributor publishes to the client: the notice line, announcements and opening
// advertisements, the three banners, the expected client version. Shared by the back office and
// the admin commands; each change is recorded in the staff log in its own transaction. The client
// loads all of them at its next start.

#include "server/services/staff.h"
#include "server/store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

std::string NoticeLine(Store& store);
void SetNoticeLine(Store& store, const StaffMember& who, const std::string& text, const std::string& now);

// An announcement ("announcement") or an opening advertisement ("ad").
struct Screen {
    std::int64_t id = 0;
    std::string kind;
    int sortOrder = 0;
    std::string title;
    std::string target;                // "#KAMPANYA#", "#YENİ#" or a search text
    std::string showsFrom, showsUntil; // "YYYY-MM-DD" or "" for open
    bool active = true;
    std::int64_t pictureBytes = 0;
};
std::vector<Screen> ListScreens(Store& store);
std::optional<Screen> FindScreen(Store& store, std::int64_t id);
// Adds a screen (id 0) or changes one; `picture` replaces the stored one when given. Answers the id.
std::int64_t SaveScreen(Store& store, const StaffMember& who, const Screen& screen,
                        const std::optional<std::string>& picture, const std::string& now);
bool DeleteScreen(Store& store, const StaffMember& who, std::int64_t id, const std::string& now);
std::optional<std::string> ScreenPicture(Store& store, std::int64_t id);

struct BannerInfo {
    int slot = 0;
    std::string contentType;
    std::int64_t bytes = 0;
};
std::vector<BannerInfo> ListBanners(Store& store);
void SetBanner(Store& store, const StaffMember& who, int slot, const std::string& contentType,
               const std::string& bytes, const std::string& now);
bool ClearBanner(Store& store, const StaffMember& who, int slot, const std::string& now);
std::optional<std::string> BannerBytes(Store& store, int slot);

// The client version the login record announces (the database's, else `fallback`).
int ExpectedVersion(Store& store, int fallback);
void SetExpectedVersion(Store& store, const StaffMember& who, int version, const std::string& now);

// The setup program the client downloads when it is outdated, kept in `folder` under the name the
// web host serves ("ZubraGroupSetup.exe"). The bytes must be a Windows program ("MZ"); written
// beside and then moved in place, so a download never reads half a file. False with `error`.
inline constexpr const char* kSetupFileName = "ZubraGroupSetup.exe";
bool InstallSetupFile(Store& store, const StaffMember& who, const std::string& folder,
                      const std::string& bytes, const std::string& now, std::string& error);
struct SetupFileInfo {
    bool present = false;
    std::uint64_t bytes = 0;
    std::string modified; // local "YYYY-MM-DD HH:MM:SS"
};
SetupFileInfo ReadSetupFileInfo(const std::string& folder);
