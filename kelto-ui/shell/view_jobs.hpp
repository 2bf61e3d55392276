#pragma once
// The kinds of the main view's background jobs (see JobRunner).

#include "kelto-kit/job_runner.hpp"

namespace kelto {

inline constexpr JobKind kFileIndexJob{.name = "file index", .lane = JobLane::Files, .newest_only = true};
inline constexpr JobKind kSearchJob{.name = "search", .lane = JobLane::Files, .newest_only = true};
inline constexpr JobKind kRepoScanJob{.name = "repository scan", .lane = JobLane::Git, .newest_only = true};
// Pull and push.
inline constexpr JobKind kRemoteJob{.name = "remote operation", .lane = JobLane::Git, .stall_limited = true, .at_close = AtClose::FinishRemote};
inline constexpr JobKind kFetchJob{.name = "fetch", .lane = JobLane::Git, .stall_limited = true};
// With its push, if asked, which alone is held to the stall limit; after close the close limit
// holds the whole job.
inline constexpr JobKind kCommitJob{.name = "commit", .lane = JobLane::Git, .stall_limited = true, .at_close = AtClose::FinishLocal};
inline constexpr JobKind kCommitDiffJob{.name = "commit diff", .lane = JobLane::Git};
// The machine stays the same whichever workspace is open.
inline constexpr JobKind kHardwareProbeJob{.name = "hardware probe", .lane = JobLane::Files, .per_generation = false};

}  // namespace kelto
