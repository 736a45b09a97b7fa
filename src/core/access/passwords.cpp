/*
 * Wraps libsodium for user passwords. hashPassword builds a pwhash string, and verifyPassword
 * checks typed text against one. isOldFormPassword flags stored values without the argon2id
 * prefix, and generatePassword draws characters with randombytes_uniform. Every function except
 * isOldFormPassword first calls ensureSodium.
 */
#include "access/passwords.hpp"

#include "error.hpp"

#include <sodium.h>

namespace zav::access {

namespace {
void ensureSodium() {
    // The static makes sodium_init run once per process. A failed start is kept, so every later
    // call throws again.
    static const int ok = sodium_init();
    if (ok < 0) throw Error("Falha ao iniciar a biblioteca criptográfica.");
}
} // namespace

std::string hashPassword(std::string_view password) {
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error("Memória insuficiente para proteger a senha.");
    return out;
}

bool verifyPassword(std::string_view stored, std::string_view typed) {
    // Old-form values are refused here, before libsodium sees them. An empty stored value is not
    // old-form.
    if (isOldFormPassword(stored)) return false;
    ensureSodium();
    // The view may not end in a NUL, so a copy gives the C string libsodium needs.
    const std::string s(stored);
    return crypto_pwhash_str_verify(s.c_str(), typed.data(), typed.size()) == 0;
}

bool isOldFormPassword(std::string_view stored) {
    return !stored.empty() && stored.rfind(crypto_pwhash_argon2id_STRPREFIX, 0) != 0;
}

std::string generatePassword(int length) {
    ensureSodium();
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string out;
    // The alphabet has 57 letters and digits (sizeof counts the closing NUL, hence the minus one);
    // I, O, l, 0 and 1 are absent.
    for (int i = 0; i < length; ++i) out.push_back(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return out;
}

} // namespace zav::access
