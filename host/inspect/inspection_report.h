// The inspection report in text and JSON, in pieces that can be written as
// the stream is read: a page at a time, then the summary.
#pragma once

#include <cstdint>
#include <string>

#include "inspect/stream_inspector.h"
#include "print/job_settings.h"

namespace inkband::host {

// "1 line", "2 lines".
std::string Counted(int64_t count, const char* singular, const char* plural = nullptr);

// Text: a few lines per page, then the summary and the fault, if any.
std::string FormatPageText(const PageReport& page);
std::string FormatSummaryText(const StreamSummary& summary, const JobLayout& layout);

// JSON: {"job": {...}, "pages": [page, page, ...], "bytes": ..., "fault": ...}
// as head, pages joined by ", ", tail.
std::string JsonReportHead(const JobLayout& layout);
std::string FormatPageJson(const PageReport& page);
std::string JsonReportTail(const StreamSummary& summary);

}  // namespace inkband::host
