#include "runtime/number_input.h"

#include "runtime/console.h"
#include "runtime/line_editor.h"
#include "runtime/number_parse.h"
#include "runtime/error.h"

namespace ulpa::runtime {

Real input_number(std::string_view prompt) {
    for (;;) {
        write_text(prompt);
        LineEditor editor;
        const ParsedNumber answer = parse_number(read_line(editor));
        // The line editor has ended the answer's row already, so a rejected
        // answer leaves that row untouched below it.
        switch (answer.status) {
            case NumberStatus::Accepted:
                return answer.value;
            case NumberStatus::Overflow:
                write_line_end();
                write_text(message(Error::Overflow));
                break;
            case NumberStatus::TypeMismatch:
                write_line_end();
                write_text(message(Error::TypeMismatch));
                break;
            case NumberStatus::Rejected:
                break;
        }
        write_line_end();
        write_text("Redo from start");
        write_line_end();
    }
}

}  // namespace ulpa::runtime
