#pragma once
// The entry of the phone regions module (libvendrova_phone_regions.so,
// beside the application library): calls `sink` once per region that the
// phone-number library supports, with its ISO 3166 code ("NG") and its
// dialling code (234; 0 when it has none), and returns how many it gave.

extern "C" {
typedef void (*VendrovaPhoneRegionSink)(void* context, const char* region, int dialCode);
typedef int (*VendrovaPhoneRegionsEntry)(VendrovaPhoneRegionSink sink, void* context);
}

#define VENDROVA_PHONE_REGIONS_LIBRARY "vendrova_phone_regions"
#define VENDROVA_PHONE_REGIONS_ENTRY "vendrova_phone_regions"
