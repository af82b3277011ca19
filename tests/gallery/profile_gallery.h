#pragma once
// The gallery's pictures of the profile page: not verified with two-factor
// off, verified with it on, editing, the identity check pending, and the
// two-factor set-up (its QR code black on white with the quiet zone in
// either theme), the removal dialog and the verification fee dialog.
// Included by tst_gallery.cpp after its marketplace helpers.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

namespace profile_gallery {

inline std::function<void(FakeBackend&)> profileFixture(bool verified, bool twoFactor, const char* kyc)
{
    return [=](FakeBackend& b) {
        const QJsonObject data{{"first_name", "Ada"},
                               {"last_name", "Obi"},
                               {"email", "ada@example.org"},
                               {"phone", "8031234567"},
                               {"phone_country_code", "+234"},
                               {"avatar_url", ""},
                               {"is_2fa_enabled", twoFactor},
                               {"is_email_verified", verified},
                               {"kyc_status", kyc}};
        b.on("GET", "/api/auth/profile", 200,
             QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson(QJsonDocument::Compact));
        // A made-up secret, for the picture only.
        b.on("POST", "/api/auth/2fa/setup", 200,
             "{\"status\":\"success\",\"data\":{\"secret\":\"GALLERYDEMOSECRET234567\","
             "\"provisioning_uri\":\"otpauth://totp/Vendrova:ada%40example.org?secret=GALLERYDEMOSECRET234567&issuer=Vendrova\"}}");
        b.on("GET", "/api/kyc/status", 200,
             "{\"status\":\"success\",\"data\":{\"user_has_wallet\":true,\"user_can_verify\":true,"
             "\"user_verification_fee_cents\":150000,\"user_currency\":\"NGN\"}}");
    };
}

inline ProfileController* profileController()
{
    return ServiceRegistry::instance().find<ProfileController>();
}

inline QList<GalleryCase> cases()
{
    const auto edit = afterOpen(true, [] {
        if (auto* c = profileController())
            c->toggleEditMode();
    });
    const auto setup = afterOpen(true, [] {
        if (auto* c = profileController())
            c->startToggle2FA(true);
    });
    const auto disable = afterOpen(true, [] {
        if (auto* c = profileController())
            c->startToggle2FA(false);
    });
    const auto kycFee = afterOpen(true, [] {
        if (auto* c = profileController())
            c->startKyc();
    });
    const auto plain = afterOpen(true, [] {});
    QList<GalleryCase> cases;
    for (const int width : {450, 1200}) {
        const QString w = QString::number(width);
        cases << GalleryCase{"/profile", {}, {width, 900}, profileFixture(false, false, "UNVERIFIED"), plain, 1500,
                             "profile-unverified-" + w}
              << GalleryCase{"/profile", {}, {width, 900}, profileFixture(true, true, "VERIFIED"), plain, 1500,
                             "profile-verified-" + w}
              << GalleryCase{"/profile", {}, {width, 900}, profileFixture(true, false, "PENDING"), edit, 1500,
                             "profile-editing-" + w}
              << GalleryCase{"/profile", {}, {width, 900}, profileFixture(true, false, "PENDING"), setup, 2000,
                             "profile-2fa-setup-" + w}
              << GalleryCase{"/profile", {}, {width, 900}, profileFixture(true, true, "VERIFIED"), disable, 2000,
                             "profile-2fa-disable-" + w}
              // Scrolled on: the bar keeps the banner's colours behind it.
              << GalleryCase{"/profile", {}, {width, 700}, profileFixture(true, true, "VERIFIED"),
                             afterOpen(true, scrolledToEnd("profileScroll")), 1500, "profile-scrolled-" + w};
    }
    cases << GalleryCase{"/profile", {}, {450, 900}, profileFixture(true, false, "REJECTED"), kycFee, 2000,
                         "profile-kyc-fee-450"};
    return cases;
}

} // namespace profile_gallery
