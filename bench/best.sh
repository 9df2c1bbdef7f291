# Sourced by the benchmark scripts: best ARGS... runs the command five times
# and prints "milliseconds KB bytes": the best wall time of the whole
# process, its peak memory (/usr/bin/time) and the size of its standard
# output, which goes to $out/out.txt ($out: the script's scratch folder).
best() {
    local best="" start end t
    for _ in 1 2 3 4 5; do
        start=$EPOCHREALTIME
        /usr/bin/time -o "$out/time.txt" -f "%M" "$@" >"$out/out.txt" 2>"$out/err.txt" || true
        end=$EPOCHREALTIME
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$t
        fi
    done
    echo "$best $(tail -1 "$out/time.txt") $(stat -c %s "$out/out.txt")"
}
