#pragma once

#include <QLatin1String>
#include <QString>

// The long names of quorvan-cli's options: the command table declares each option by one of them, and the
// commands read its value by the same.
namespace Opt {
// The program's own, before the command.
inline constexpr QLatin1String Port("port");
inline constexpr QLatin1String Baud("baud");
inline constexpr QLatin1String Timeout("timeout");
inline constexpr QLatin1String Json("json");
inline constexpr QLatin1String Trace("trace");
inline constexpr QLatin1String NoConnect("no-connect");

// The commands'.
inline constexpr QLatin1String Uid("uid");
inline constexpr QLatin1String Verify("verify");
inline constexpr QLatin1String Output("output");
inline constexpr QLatin1String Force("force");
inline constexpr QLatin1String Key("key");
inline constexpr QLatin1String KeyType("key-type");
inline constexpr QLatin1String KeepGoing("keep-going");
inline constexpr QLatin1String Interval("interval");
inline constexpr QLatin1String Card("card");
inline constexpr QLatin1String SerialBlock("serial-block");
inline constexpr QLatin1String SerialStart("serial-start");
inline constexpr QLatin1String SerialStep("serial-step");
inline constexpr QLatin1String SerialFormat("serial-format");
inline constexpr QLatin1String Count("count");
inline constexpr QLatin1String Log("log");
inline constexpr QLatin1String Again("again");
inline constexpr QLatin1String From("from");
inline constexpr QLatin1String To("to");
inline constexpr QLatin1String Fill("fill");
inline constexpr QLatin1String Trailers("trailers");
inline constexpr QLatin1String Uri("uri");
inline constexpr QLatin1String Text("text");
inline constexpr QLatin1String Lang("lang");
inline constexpr QLatin1String Mime("mime");
inline constexpr QLatin1String SmartPoster("smart-poster");
inline constexpr QLatin1String Title("title");
inline constexpr QLatin1String Message("message");
inline constexpr QLatin1String NdefUri("ndef-uri");
inline constexpr QLatin1String NdefText("ndef-text");
inline constexpr QLatin1String NdefSmartPoster("ndef-smart-poster");
inline constexpr QLatin1String ZeroKeyAIsReal("zero-key-a-is-real");

// The option as typed in a message: --uid.
inline QString Dashed(QLatin1String name) {
    return QStringLiteral("--") + name;
}
} // namespace Opt
