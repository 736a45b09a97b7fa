#pragma once
#include "error.hpp"

#include <string>

namespace zav::access {

// Base of the access-control failures; the text is the one the user sees.
class AccessError : public zav::Error {
public:
    explicit AccessError(const std::string& message, std::string detail = {})
        : zav::Error(message), detail_(std::move(detail)) {}
    // What went wrong underneath (the engine's text of a failed store), when known.
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

#define ZAV_AAC_ERROR(Name)                                                                                 \
    class Name : public AccessError {                                                                     \
    public:                                                                                               \
        using AccessError::AccessError;                                                                   \
    };

ZAV_AAC_ERROR(EAACNoApp)            // no application name given
ZAV_AAC_ERROR(EAACAppNotFound)      // application not in TB_CA_APP
ZAV_AAC_ERROR(EAACNoAdmin)          // not exactly one administrator
ZAV_AAC_ERROR(EAACLogonFirst)       // a password check before any log-on
ZAV_AAC_ERROR(EAACNoAppUser)        // nobody logged on
ZAV_AAC_ERROR(EAACNoUser)           // no user name given
ZAV_AAC_ERROR(EAACUserNotFound)     // user not in TB_CA_USR
ZAV_AAC_ERROR(EAACAppUserNotFound)  // user not a member of the application
ZAV_AAC_ERROR(EAACUserDisabled)     // member disabled
ZAV_AAC_ERROR(EAACAccessDenied)     // wrong password or chances used up
ZAV_AAC_ERROR(EAACDatabase)         // the access-control tables cannot be used
ZAV_AAC_ERROR(EAACProperty)         // a setting refused (user active, out of range)
ZAV_AAC_ERROR(EAACMaintenance)      // a refused or failed store of user maintenance

#undef ZAV_AAC_ERROR

} // namespace zav::access
