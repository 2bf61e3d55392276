/*
 * Turns a filter text into levels per logger and routes both the program's and Qt's messages to
 * standard error. log_filter_from_env parses the text and fills in defaults; install_logging then
 * creates the two loggers at those levels and hooks forward_qt_message into Qt. The handler finds
 * its logger by name in spdlog's registry, so the loggers are registered before it is installed.
 */
#include "kelto-app/logging.hpp"

#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <QString>
#include <QtGlobal>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ranges>

namespace kelto {
namespace {

// Matching is exact and case-sensitive: "INFO" names no level.
std::optional<spdlog::level::level_enum> level_named(std::string_view name) {
    struct Named {
        std::string_view name;
        spdlog::level::level_enum level;
    };
    constexpr Named names[] = {
        {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug}, {"info", spdlog::level::info},
        {"warn", spdlog::level::warn},   {"warning", spdlog::level::warn}, {"error", spdlog::level::err},
        {"err", spdlog::level::err},     {"critical", spdlog::level::critical}, {"off", spdlog::level::off},
    };
    for (const auto& n : names)
        if (n.name == name) return n.level;
    return std::nullopt;
}

spdlog::level::level_enum level_of(QtMsgType type) {
    switch (type) {
        case QtDebugMsg: return spdlog::level::debug;
        case QtInfoMsg: return spdlog::level::info;
        case QtWarningMsg: return spdlog::level::warn;
        case QtCriticalMsg: return spdlog::level::err;
        case QtFatalMsg: return spdlog::level::critical;
    }
    return spdlog::level::info;
}

void forward_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    auto logger = spdlog::get("qt");
    const char* category = context.category ? context.category : "default";
    // The message is passed as an argument, so braces in it are not read as format fields.
    if (logger) logger->log(level_of(type), "{}: {}", category, message.toStdString());
    if (type != QtFatalMsg) return;
    // Qt cannot go on (no display, no platform plugin): say why, even with the log turned off, and
    // end with a failure status rather than a core dump.
    if (!logger || !logger->should_log(spdlog::level::critical))
        std::fprintf(stderr, "kelto: %s\n", message.toLocal8Bit().constData());
    // _Exit skips destructors and exit handlers, so the log is shut down and stderr flushed by
    // hand first.
    spdlog::shutdown();
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

// A logger's own directive beats the bare level wherever it stands: "off,kelto=trace" gives kelto
// trace and others off.
spdlog::level::level_enum LogFilter::level_for(std::string_view logger) const {
    if (const auto it = by_logger.find(logger); it != by_logger.end()) return it->second;
    return global.value_or(spdlog::level::off);
}

std::optional<LogFilter> parse_log_filter(std::string_view text) {
    LogFilter filter;
    for (const auto part : std::views::split(text, ',')) {
        const auto directive = text::trim(std::string_view(part.begin(), part.end()));
        // Empty parts, as in "info,,qt=warn", are skipped rather than rejected.
        if (directive.empty()) continue;
        const auto equals = directive.find('=');
        // Splits at the first '=': in "kelto=debug" it is at 5, so the level is read from 6 on.
        // Without one the whole directive is the level.
        const auto level = level_named(text::trim(directive.substr(equals == std::string_view::npos ? 0 : equals + 1)));
        // One bad directive rejects the entire text, including the good ones before it.
        if (!level) return std::nullopt;
        if (equals == std::string_view::npos) {
            filter.global = level;
            continue;
        }
        const auto name = text::trim(directive.substr(0, equals));
        if (name.empty()) return std::nullopt;
        filter.by_logger[std::string(name)] = *level;
    }
    return filter;
}

LogFilter log_filter_from_env(const char* value) {
    std::optional<LogFilter> filter;
    if (value && is_valid_utf8(value)) filter = parse_log_filter(value);
    if (!filter) filter = parse_log_filter("kelto=info");
    // With "kelto=debug" Qt gets warn; with "error" the bare level already covers it.
    if (!filter->global && !filter->by_logger.contains("qt")) filter->by_logger["qt"] = spdlog::level::warn;
    return *filter;
}

void install_logging(const LogFilter& filter, const char* no_color) {
    const bool plain = no_color && *no_color;
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(plain ? spdlog::color_mode::never
                                                                            : spdlog::color_mode::automatic);
    // Both loggers share one locking sink, so their lines do not mix.
    for (const char* name : {"kelto", "qt"}) {
        auto logger = std::make_shared<spdlog::logger>(name, sink);
        logger->set_level(filter.level_for(name));
        // Registering a name twice throws, so this function is meant to run once per process.
        spdlog::register_logger(logger);
    }
    spdlog::set_default_logger(spdlog::get("kelto"));
    qInstallMessageHandler(forward_qt_message);
}

}  // namespace kelto
