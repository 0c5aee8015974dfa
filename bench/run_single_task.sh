#!/usr/bin/env bash
# One task at a time, as a run converts by default: times the engine against the ffmpeg
# command-line tool (same libraries) on a generated 15 s 1920x1080 H.264/AAC clip, preset by
# preset, runs interleaved. Prints median wall and CPU (user + system) seconds of both, their
# ratios, and the frame counts and durations of both outputs.
#   usage: bench/run_single_task.sh [build-dir] [runs]
# ONLY=REGEX times only the presets whose name matches (ONLY=x264: those whose encoder runs
# frames on threads of its own, beside the task's stage threads).
# BASELINE=/path/to/another/convert_one adds that build's medians under the same load (an
# earlier version of the engine, say), interleaved with the other two.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench_common.sh" "$here/../build/release" 5 "$@"

clip=$work/clip.mp4
make_clip "$clip" 1920x1080 15 48000

# name | output extension | engine options | ffmpeg options
presets=(
  "wmv-wmv2-640x480|wmv|--vcodec wmv2 --acodec wmav2 --size 640*480 --rate 25 --vb 600000 --ab 128000 --ac 2 --ar 44100|-c:v wmv2 -s 640x480 -r 25 -b:v 600000 -c:a wmav2 -b:a 128000 -ac 2 -ar 44100"
  "flv-flv-640x480|flv|--vcodec flv --acodec libmp3lame --size 640*480 --rate 25 --vb 816000 --ab 128000 --ac 2 --ar 22050|-c:v flv -s 640x480 -r 25 -b:v 816000 -c:a libmp3lame -b:a 128000 -ac 2 -ar 22050"
  "3gp-h263-352x288|3gp|--vcodec h263 --acodec libfaac --size 352*288 --rate 25 --vb 128000 --ab 48000 --ac 2 --ar 32000|-c:v h263 -s 352x288 -r 25 -b:v 128000 -c:a aac -b:a 48000 -ac 2 -ar 32000"
  "mp4-x264-1280x720|mp4|--vcodec libx264 --acodec libfaac --size 1280*720 --rate 29.97 --vb 1500000 --ab 128000 --ac 2 --ar 48000|-c:v libx264 -s 1280x720 -r 30000/1001 -b:v 1500000 -c:a aac -b:a 128000 -ac 2 -ar 48000"
  "mp4-x264-1920x1080|mp4|--vcodec libx264 --acodec libfaac --size 1920*1080 --rate 29.97 --vb 2000000 --ab 128000 --ac 2 --ar 48000|-c:v libx264 -s 1920x1080 -r 30000/1001 -b:v 2000000 -c:a aac -b:a 128000 -ac 2 -ar 48000"
  "mp4-x264-640x480|mp4|--vcodec libx264 --acodec libfaac --size 640*480 --rate 25 --vb 1200000 --ab 128000 --ac 2 --ar 48000|-c:v libx264 -s 640x480 -r 25 -b:v 1200000 -c:a aac -b:a 128000 -ac 2 -ar 48000"
  "avi-x264-mp3-1280x720|avi|--vcodec libx264 --acodec libmp3lame --size 1280*720 --rate 25 --vb 1600000 --ab 256000 --ac 2 --ar 48000|-c:v libx264 -s 1280x720 -r 25 -b:v 1600000 -c:a libmp3lame -b:a 256000 -ac 2 -ar 48000"
  "mov-x264-fallback|mov|--acodec libfaac --rate 25 --vb 768000 --ab 128000 --ac 2 --ar 48000|-c:v libx264 -r 25 -b:v 768000 -c:a aac -b:a 128000 -ac 2 -ar 48000"
  "avi-mpeg4-1280x720|avi|--vcodec mpeg4 --tag DX50 --acodec libmp3lame --size 1280*720 --rate 29.97 --vb 1200000 --ab 128000 --ac 2 --ar 44100|-c:v mpeg4 -vtag DX50 -s 1280x720 -r 30000/1001 -b:v 1200000 -c:a libmp3lame -b:a 128000 -ac 2 -ar 44100"
)

# Runs a command and appends "wall cpu" to the file named first.
timed() {
  local into=$1; shift
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$work/t" >>"$into"
}
col() { awk -v c="$1" '{print $c}' "$2" | median; }

echo "one task; 1920x1080 25 fps 15 s H.264/AAC source; $runs interleaved runs each; $(nproc) cores;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
printf '%-20s %8s %8s %6s %8s %8s %6s %7s %7s %8s %8s\n' preset eng_wall ff_wall ratio eng_cpu ff_cpu ratio \
  fr_eng fr_ff dur_eng dur_ff
for p in "${presets[@]}"; do
  IFS='|' read -r name ext eopts fopts <<<"$p"
  [[ -z "${ONLY:-}" || "$name" =~ $ONLY ]] || continue
  eout=$work/$name-engine.$ext
  fout=$work/$name-ffmpeg.$ext
  : >"$work/e" ; : >"$work/f" ; : >"$work/b"
  for ((i = 0; i < runs; i++)); do
    # Alternate them so that load from elsewhere on the machine falls on all alike.
    timed "$work/e" "$engine" "$clip" "$eout" $eopts
    timed "$work/f" ffmpeg -nostdin -y -hide_banner -loglevel error -i "$clip" $fopts "$fout"
    [ -z "$baseline" ] || timed "$work/b" "$baseline" "$clip" "$work/$name-baseline.$ext" $eopts
  done
  ew=$(col 1 "$work/e"); fw=$(col 1 "$work/f"); ec=$(col 2 "$work/e"); fc=$(col 2 "$work/f")
  printf '%-20s %8.2f %8.2f %6.2f %8.2f %8.2f %6.2f %7s %7s %8.3f %8.3f\n' "$name" "$ew" "$fw" \
    "$(echo "scale=3; $ew / $fw" | bc)" "$ec" "$fc" "$(echo "scale=3; $ec / $fc" | bc)" \
    "$(frames "$eout")" "$(frames "$fout")" "$(duration "$eout")" "$(duration "$fout")"
  if [ -n "$baseline" ]; then
    bw=$(col 1 "$work/b"); bc_=$(col 2 "$work/b")
    printf '%-20s %8.2f %8s %6.2f %8.2f %8s %6.2f   (baseline build; output %s)\n' "  baseline" "$bw" "" \
      "$(echo "scale=3; $bw / $fw" | bc)" "$bc_" "" "$(echo "scale=3; $bc_ / $fc" | bc)" \
      "$(cmp -s "$eout" "$work/$name-baseline.$ext" && echo identical || echo differs)"
  fi
done
