#pragma once
#include <string>
#include <string_view>

namespace zav::access {

// Stored form of a user's password: a salted argon2id hash string (never the password or a
// reversible form of it). At most 128 characters.
std::string hashPassword(std::string_view password);
// Whether the typed password matches the stored hash.
bool verifyPassword(std::string_view stored, std::string_view typed);

// Whether a stored password is in the form the earlier program wrote (anything but our hash,
// an empty one meaning "no password"). Such a password cannot be verified: its owner needs a
// new one from the administrator, and nothing typed ever matches it.
bool isOldFormPassword(std::string_view stored);

// A random password of the given length from letters and digits.
std::string generatePassword(int length = 16);

} // namespace zav::access
