#pragma once
// Helpers shared by the Windows host's tests: the message pump, registry
// values that are put back afterwards, and the program's folder.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace test {

// Dispatches this thread's messages until the condition holds or the
// time-out passes (generous: wine on a busy machine is slow).
inline bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 30000)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (::GetTickCount64() > end)
            return false;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// A DWORD value under HKEY_CURRENT_USER set (or removed) for the lifetime of
// the object, then put back as it was.
class ScopedUserDword {
public:
    ScopedUserDword(const wchar_t* key, const wchar_t* name, std::optional<DWORD> value) : key(key), name(name)
    {
        DWORD old = 0;
        DWORD size = sizeof(old);
        if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &old, &size) == ERROR_SUCCESS)
            previous = old;
        Set(value);
    }
    ~ScopedUserDword() { Set(previous); }
    ScopedUserDword(const ScopedUserDword&) = delete;
    ScopedUserDword& operator=(const ScopedUserDword&) = delete;

private:
    void Set(std::optional<DWORD> value)
    {
        if (value) {
            const DWORD data = *value;
            ::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), REG_DWORD, &data, sizeof(data));
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str());
        }
    }
    std::wstring key;
    std::wstring name;
    std::optional<DWORD> previous;
};

// The folder of this test program, which is the program's folder too.
inline std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH * 2];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring folder(path, length);
    folder.resize(folder.find_last_of(L"\\/"));
    return folder;
}

constexpr wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kThemeValue[] = L"AppsUseLightTheme";

} // namespace test
