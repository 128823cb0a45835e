# Sourced by the test scripts that need a saved picture.
#
# picture_program SIZE CELL prints a picture program as the editor saves it,
# with point size SIZE: CELL is the name of a function that, given a cell's row
# and column, sets `code` to the cell's colour, two digits.
picture_program() {
    local size=$1 cell=$2 r c code line sep
    printf 'SCREEN 12\r\npistekoko = %s \r\n' "$size"
    printf 'FOR y = 0 TO 43\r\n  FOR x = 0 TO 63\r\n    READ piste\r\n'
    printf '    LINE (x * pistekoko, y * pistekoko)-((x + 1) * pistekoko - 1, (y + 1) * pistekoko - 1), piste, BF\r\n'
    printf '  NEXT x\r\nNEXT y\r\n\r\n'
    for ((r = 0; r < 44; r++)); do
        line=DATA sep=' '
        for ((c = 0; c < 64; c++)); do
            "$cell" "$r" "$c"
            line+="$sep$code" sep=,
        done
        printf '%s\r\n' "$line"
    done
}
