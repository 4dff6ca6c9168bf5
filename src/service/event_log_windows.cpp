// The Event Log on Windows: the source's key in the registry (advapi32's Reg functions), and the
// events sent with ReportEventW.
#include <windows.h>

#include <string>

#include "platform/windows_text.hpp"
#include "service/event_log.hpp"

namespace vyrn::service {

namespace {

// Owns one registry key handle and closes it on every return path. Not copyable, since two owners
// would close the same handle twice.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (key_ != nullptr) ::RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // For a call that fills the handle in. Use it only while the object is still empty:
    // overwriting an open handle would leak it.
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The Reg functions return their error code instead of setting the last error, so the status is
// passed in. `what` must read on into the key's path, as in "write TypesSupported of HKLM\...".
platform::Error registryError(std::string_view what, LSTATUS status) {
    return platform::Error(std::string(what) + " HKLM\\" + std::string(kEventLogSourceKey),
                           platform::Error(platform::windowsErrorText(static_cast<unsigned long>(status))));
}

class RegistryEventLogSources final : public EventLogSources {
public:
    platform::Status registerSource() override {
        const std::wstring path = platform::widen(kEventLogSourceKey);
        RegistryKey key;
        // Opens the key when it exists already, so registering again rewrites both values instead
        // of failing. The handle asks for no more than the right to set values.
        LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_SET_VALUE, nullptr, key.out(), nullptr);
        if (status != ERROR_SUCCESS) return registryError("create", status);
        const std::wstring file = platform::widen(kEventMessageFile);
        // REG_EXPAND_SZ marks the text as holding %SystemRoot% for its reader to expand. The size
        // is in bytes and counts the terminating null, hence the + 1.
        status = ::RegSetValueExW(key.get(), L"EventMessageFile", 0, REG_EXPAND_SZ,
                                  reinterpret_cast<const BYTE*>(file.c_str()),
                                  static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS) return registryError("write EventMessageFile of", status);
        // The shared header spells the two types as plain numbers because it does without
        // windows.h; here they are checked against the real constants.
        static_assert(kEventTypesSupported == (EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE));
        const DWORD types = kEventTypesSupported;
        status = ::RegSetValueExW(key.get(), L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types),
                                  sizeof types);
        if (status != ERROR_SUCCESS) return registryError("write TypesSupported of", status);
        return {};
    }

    platform::Status removeSource() override {
        const std::wstring path = platform::widen(kEventLogSourceKey);
        LSTATUS status = ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return registryError("delete", status);
        return {};
    }
};

// Owns the event source handle from windowsEventReporter and gives it back on destruction, so it
// must not be copied.
class WindowsEventReporter final : public EventReporter {
public:
    explicit WindowsEventReporter(HANDLE source) : source_(source) {}
    ~WindowsEventReporter() override { ::DeregisterEventSource(source_); }
    WindowsEventReporter(const WindowsEventReporter&) = delete;
    WindowsEventReporter& operator=(const WindowsEventReporter&) = delete;

    void report(EventKind kind, std::string_view message) override {
        // Holds the wide text until ReportEventW returns, as `strings` only points into it. That
        // single string is what fills the "%1" of the message.
        const std::wstring text = platform::widen(message);
        LPCWSTR strings[] = {text.c_str()};
        const WORD type = kind == EventKind::Error ? EVENTLOG_ERROR_TYPE : EVENTLOG_WARNING_TYPE;
        // A failure cannot be logged: the record would come back here.
        (void)::ReportEventW(source_, type, 0, kEventId, nullptr, 1, 0, strings, nullptr);
    }

private:
    HANDLE source_;
};

}  // namespace

std::unique_ptr<EventLogSources> windowsEventLogSources() { return std::make_unique<RegistryEventLogSources>(); }

std::shared_ptr<EventReporter> windowsEventReporter() {
    HANDLE source = ::RegisterEventSourceW(nullptr, platform::widen(kEventLogSource).c_str());
    if (source == nullptr) return nullptr;
    return std::make_shared<WindowsEventReporter>(source);
}

}  // namespace vyrn::service
