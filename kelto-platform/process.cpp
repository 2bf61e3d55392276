/*
 * Chains start and finish; a failed start returns its error at once.
 */
#include "kelto-platform/process.hpp"

namespace kelto {

Result<ProcessOutput> run_process(const ProcessSpec& spec) {
    ChildProcess child = KELTO_TRY(start_process(spec));
    return child.finish();
}

}  // namespace kelto
