#pragma once
// What the online services share: the addresses they ask (web-link keys of the link file, never
// a fixed or home-page fallback: a key the file does not name makes no request, so a build
// without the file asks nothing of the network), the decoding of replies, and the main thread's
// wait for a worker.

#include "awStringCString.h"
#include "awStringIString.h"

#include <functional>

namespace TpOnline {

// The link keys.
inline constexpr const wchar_t* kUpdateMonitorKey = L"update";
inline constexpr const wchar_t* kUpdateFeedKey = L"update feed";
inline constexpr const wchar_t* kUpdateTestFeedKey = L"update test feed";
inline constexpr const wchar_t* kNotificationKey = L"notification";
inline constexpr const wchar_t* kNotificationBetaKey = L"notification beta";
inline constexpr const wchar_t* kNotificationAlphaKey = L"notification alpha";

// The link file's address of key; empty when it names none. Main thread (or before any worker
// that reads it starts).
awString::IString address(const wchar_t* key);

// The reply's UTF-8 bytes as text; empty when they are not UTF-8.
awString::IString fromUTF8(const awString::CString& reply);

// Runs work on a worker thread while this (main) thread turns the idle tasks every 20 ms, and
// returns when the work has ended.
void runOnWorker(const std::function<void()>& work);

// Whether the process runs without a user to ask: a recorded test or no display. Set by the
// platform at start-up; the services then show nothing and ask nothing.
void setHeadless(bool headless);
bool isHeadless();

} // namespace TpOnline
