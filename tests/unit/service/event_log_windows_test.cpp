// The Event Log's Windows back ends against the system's registry and Event Log (wine's, in the
// tests): the source's key appears with its message file and goes again.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows_text.hpp"
#include "service/event_log.hpp"

namespace vyrn::service {
namespace {

// The source's key, if it is there: its message file and the event types it names.
struct SourceKey {
    bool present = false;
    DWORD fileType = 0;
    std::wstring file;
    DWORD types = 0;
};

SourceKey readSourceKey() {
    SourceKey out;
    HKEY key = nullptr;
    const std::wstring path = platform::widen(kEventLogSourceKey);
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return out;
    out.present = true;
    wchar_t file[512] = {};
    DWORD size = sizeof file;
    if (::RegQueryValueExW(key, L"EventMessageFile", nullptr, &out.fileType, reinterpret_cast<BYTE*>(file), &size) ==
        ERROR_SUCCESS) {
        out.file = file;
    }
    size = sizeof out.types;
    (void)::RegQueryValueExW(key, L"TypesSupported", nullptr, nullptr, reinterpret_cast<BYTE*>(&out.types), &size);
    ::RegCloseKey(key);
    return out;
}

TEST(WindowsEventLogSource, IsRegisteredWithItsMessageFileAndRemovedAgain) {
    auto sources = windowsEventLogSources();
    ASSERT_TRUE(sources->removeSource().ok()) << "a source that is not there is no error";

    auto registered = sources->registerSource();
    ASSERT_TRUE(registered.ok()) << registered.error().text();
    SourceKey key = readSourceKey();
    ASSERT_TRUE(key.present);
    EXPECT_EQ(key.fileType, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(platform::narrow(key.file), kEventMessageFile);
    EXPECT_EQ(key.types, static_cast<DWORD>(EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE));
    ASSERT_TRUE(sources->registerSource().ok()) << "registering again updates the key";

    ASSERT_TRUE(sources->removeSource().ok());
    EXPECT_FALSE(readSourceKey().present);
    EXPECT_TRUE(sources->removeSource().ok());
}

TEST(WindowsEventLogSource, TheEventLogTakesTheServicesEvents) {
    auto reporter = windowsEventReporter();
    ASSERT_NE(reporter, nullptr);
    reporter->report(EventKind::Warning, "time=t level=WARN msg=\"Login refused\" username=eve");
    reporter->report(EventKind::Error, "time=t level=ERROR msg=\"Caf\xc3\xa9 unreachable\"");
}

}  // namespace
}  // namespace vyrn::service
