#pragma once
// Hostile-input tests run the program as an ordinary user: root passes
// every permission check and opens a FIFO for writing where a user cannot,
// which hides faults. Run as root, the tests start the program as the user
// nobody through setpriv and hand it the files it is to own; a second
// user, the attacker of a shared directory, is a user id of no account
// that owns what the test plants for it. Run as an ordinary user, the
// program runs as that user and the second user is not available.
//
//   if (testing::running_as_root() && !testing::setpriv_available()) GTEST_SKIP() << "setpriv is missing";
//   testing::hand_to_program_user(dir.path());
//   testing::TmuxPane pane(dir.path(), testing::as_program_user() + "./tarsel");
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tarsel::testing {

inline constexpr uid_t kNobody = 65534;
// A user id that no account on a test machine uses.
inline constexpr uid_t kOtherUser = 64999;

bool running_as_root();
bool setpriv_available();

// The user id the program runs as: nobody under root, else this user.
uid_t program_user();
// The shell words that start a command as the program's user, with its
// group and no supplementary groups ("" when the tests are not root).
std::string as_program_user();
// Gives `path` and everything below it (links as links) to the program's
// user; nothing to do when the tests are not root.
void hand_to_program_user(const std::filesystem::path& path);

// The second user's id, or nullopt (with the reason in `why`) when the
// tests cannot make files of another user: they are not run as root.
std::optional<uid_t> other_user(std::string& why);
// Makes `dir` (created when missing) a directory of `owner` with `mode`.
void own_directory(const std::filesystem::path& dir, uid_t owner, mode_t mode);

}  // namespace tarsel::testing
