// The phone regions module: every region libphonenumber knows with its
// dialling code. A library of its own, loaded by the country tables
// (helpers/country_codes.cpp) the first time a page needs them, so that the
// phone-number library, protobuf and abseil stay out of start-up. Plain C
// across the boundary: one callback per region.

#include "modules/phone_regions.h"

#include <phonenumbers/phonenumberutil.h>

#include <set>
#include <string>

extern "C" __attribute__((visibility("default"))) int vendrova_phone_regions(VendrovaPhoneRegionSink sink, void* context)
{
    if (!sink)
        return 0;
    const auto* util = i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    std::set<std::string> regions;
    util->GetSupportedRegions(&regions);
    int count = 0;
    for (const std::string& region : regions) {
        sink(context, region.c_str(), util->GetCountryCodeForRegion(region));
        ++count;
    }
    return count;
}
