#include "runtime/number_input.h"

#include "runtime/console.h"

namespace ulpa::runtime {

Real input_number(std::string_view prompt) {
    write_text(prompt);
    line_end();
    return 0;
}

}  // namespace ulpa::runtime
