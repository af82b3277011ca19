#pragma once
// Identity verification. A status the operation does not accept fails the
// call with ApiError(Refused) carrying the operation's fixed text; an
// accepted answer that is not a JSON object fails with the parse or type
// error.

#include "api/api_types.h"

#include <QString>
#include <qcoro/qcorotask.h>

class KycApi {
public:
    KycApi() = delete;

    // The API base followed by "/kyc".
    static QString baseUrl();

    // Accepts 200; "data" holds "kyc_status".
    static QCoro::Task<ResultMap> getKycStatus();
    // Accepts 200 and 400 (whose envelope carries the user's message); on
    // success "data" holds "url", the verification page.
    static QCoro::Task<ResultMap> initiateVerification();
};
