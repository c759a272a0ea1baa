// Loaded by Windows into the program that windowprobe looks at, to read
// what only that process can: a control's font, whose handle means nothing
// in another process, and the dpiAware setting as the loader read it from
// the program's manifest. windowprobe sends a control kProbeQuery with its
// own window in wParam; the answers go back to that window as WM_COPYDATA.
#include <windows.h>

#include "tests/wine/Windows.h"

namespace {

void Answer(const CWPSTRUCT& call, ProbeAnswer kind, const void* data, DWORD size) {
    COPYDATASTRUCT copy{kind, size, const_cast<void*>(data)};
    SendMessageW(reinterpret_cast<HWND>(call.wParam), WM_COPYDATA, reinterpret_cast<WPARAM>(call.hwnd),
                 reinterpret_cast<LPARAM>(&copy));
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeQueryHook(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == RegisterWindowMessageW(kProbeQuery)) {
        LOGFONTW font{};
        const HFONT handle = reinterpret_cast<HFONT>(SendMessageW(call->hwnd, WM_GETFONT, 0, 0));
        if (handle && GetObjectW(handle, sizeof font, &font) == sizeof font)
            Answer(*call, ProbeAnswer::ControlFont, &font, sizeof font);
        // Vista's call, looked up, as XP's kernel32 lacks it. A setting in
        // another namespace than Windows' own is not found: the loader
        // ignores it, and the program is not DPI-aware.
        using QuerySettings = BOOL(WINAPI*)(DWORD, HANDLE, const wchar_t*, const wchar_t*, wchar_t*, SIZE_T, SIZE_T*);
        const auto query = reinterpret_cast<QuerySettings>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "QueryActCtxSettingsW")));
        wchar_t setting[64] = L"";
        if (query && query(0, nullptr, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", setting,
                           ARRAYSIZE(setting), nullptr))
            Answer(*call, ProbeAnswer::DpiAwareSetting, setting, lstrlenW(setting) * sizeof(wchar_t));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
