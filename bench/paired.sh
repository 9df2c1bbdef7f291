# Sourced by the benchmark scripts that take CPU ratios: paired REPS A... --
# B... runs the two commands REPS times one after the other (in turn which
# goes first) and prints "MS_A MS_B RATIO EXIT_A": the median CPU time (user
# and system) of each, the median of the pairs' ratios A / B, so that load on
# the machine touches both sides alike, and A's exit code. Each command is
# started from bench/measure.cc (built into $out, the script's scratch
# folder, on first use), standard output to /dev/null.

# The median of the numbers on standard input, one a line.
median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

paired() {
    local reps=$1
    shift
    local a=() b=() side=a
    for word in "$@"; do
        if [ "$word" = "--" ]; then
            side=b
        elif [ $side = a ]; then
            a+=("$word")
        else
            b+=("$word")
        fi
    done
    local measure="$out/measure"
    [ -x "$measure" ] || "${CXX:-c++}" -O2 -o "$measure" "$(dirname "${BASH_SOURCE[0]}")/measure.cc"
    local k ra rb ta tb code ms_a ms_b ratio
    : >"$out/paired.txt"
    for ((k = 0; k < reps; ++k)); do
        if ((k % 2 == 0)); then
            ra=$("$measure" /dev/null "${a[@]}")
            rb=$("$measure" /dev/null "${b[@]}")
        else
            rb=$("$measure" /dev/null "${b[@]}")
            ra=$("$measure" /dev/null "${a[@]}")
        fi
        read -r ta _ code <<<"$ra"
        read -r tb _ _ <<<"$rb"
        echo "$ta $tb" >>"$out/paired.txt"
    done
    ms_a=$(awk '{ print $1 }' "$out/paired.txt" | median)
    ms_b=$(awk '{ print $2 }' "$out/paired.txt" | median)
    ratio=$(awk '{ print ($2 > 0 ? $1 / $2 : 0) }' "$out/paired.txt" | median)
    echo "$ms_a $ms_b $ratio $code"
}
