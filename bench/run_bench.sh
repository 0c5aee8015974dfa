#!/usr/bin/env bash
# Times the engine against the ffmpeg command-line tool (same libraries) on a generated
# 20 s 1280x720 clip, preset by preset, and prints median wall times, their ratio, and the
# frame counts and durations of both outputs.
#   usage: bench/run_bench.sh [build-dir] [runs]
# BASELINE=/path/to/another/convert_one adds that build's median wall time under the same load
# (an earlier version of the engine, say), interleaved with the other two.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench_common.sh" "$here/../build/dev" 3 "$@"

clip=$work/clip.mp4
make_clip "$clip" 1280x720 20 44100

# name | output extension | engine options | ffmpeg options
presets=(
  "mp4-h264-aac-phone|mp4|--vcodec libx264 --acodec libfaac --size 1280*720 --rate 29.97 --vb 1500000 --ab 128000 --ac 2 --ar 48000|-c:v libx264 -s 1280x720 -r 30000/1001 -b:v 1500000 -c:a aac -b:a 128000 -ac 2 -ar 48000"
  "avi-mpeg4-mp3|avi|--vcodec mpeg4 --tag DX50 --acodec libmp3lame --rate 25 --vb 816000 --ab 128000 --ac 2 --ar 44100|-c:v mpeg4 -vtag DX50 -r 25 -b:v 816000 -c:a libmp3lame -b:a 128000 -ac 2 -ar 44100"
  "vcd-pal|mpg|--target vcd --norm PAL|-target pal-vcd"
  "dvd-ntsc|mpg|--target dvd --norm NTSC|-target ntsc-dvd"
  "mp3-audio|mp3|--novideo --acodec libmp3lame --ab 128000 --ac 2 --ar 48000|-vn -c:a libmp3lame -b:a 128000 -ac 2 -ar 48000"
)

now() { date +%s.%N; }

printf '%-20s %10s %10s %7s %8s %8s %10s %10s%s\n' preset engine_s ffmpeg_s ratio fr_eng fr_ff dur_eng dur_ff \
  "${baseline:+ baseline_s}"
for p in "${presets[@]}"; do
  IFS='|' read -r name ext eopts fopts <<<"$p"
  eout=$work/$name-engine.$ext
  fout=$work/$name-ffmpeg.$ext
  etimes=() ftimes=() btimes=()
  for ((i = 0; i < runs; i++)); do
    # Alternate the two so that load from elsewhere on the machine falls on both alike.
    t0=$(now); "$engine" "$clip" "$eout" $eopts >/dev/null 2>&1; t1=$(now)
    etimes+=("$(echo "$t1 - $t0" | bc)")
    t0=$(now); ffmpeg -nostdin -y -hide_banner -loglevel error -i "$clip" $fopts "$fout"; t1=$(now)
    ftimes+=("$(echo "$t1 - $t0" | bc)")
    if [ -n "$baseline" ]; then
      t0=$(now); "$baseline" "$clip" "$work/$name-baseline.$ext" $eopts >/dev/null 2>&1; t1=$(now)
      btimes+=("$(echo "$t1 - $t0" | bc)")
    fi
  done
  em=$(printf '%s\n' "${etimes[@]}" | median)
  fm=$(printf '%s\n' "${ftimes[@]}" | median)
  ratio=$(echo "scale=3; $em / $fm" | bc)
  fe=$(frames "$eout"); ff=$(frames "$fout")
  bm=
  [ -z "$baseline" ] || bm=$(printf ' %10.3f' "$(printf '%s\n' "${btimes[@]}" | median)")
  printf '%-20s %10.3f %10.3f %7.3f %8s %8s %10.3f %10.3f%s\n' "$name" "$em" "$fm" "$ratio" "${fe:--}" "${ff:--}" \
    "$(duration "$eout")" "$(duration "$fout")" "$bm"
done
