# What the shell benchmarks share, sourced by them as
#   source bench_common.sh DEFAULT_BUILD_DIR DEFAULT_RUNS [build-dir] [runs]
# Sets engine (that build's convert_one), runs, baseline (BASELINE, may be empty) and work (a
# folder removed on exit), and defines the helpers below.
build=${3:-$1}
runs=${4:-$2}
engine=$build/bench/convert_one
baseline=${BASELINE:-}
[ -x "$engine" ] || { echo "build $engine first" >&2; exit 1; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "no baseline $baseline" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# make_clip OUTPUT WIDTHxHEIGHT SECONDS SAMPLE_RATE: test pattern at 25 fps and a stereo tone,
# H.264 and AAC.
make_clip() {
  ffmpeg -nostdin -y -hide_banner -loglevel error \
    -f lavfi -i "testsrc2=size=$2:rate=25:duration=$3" \
    -f lavfi -i "sine=frequency=440:sample_rate=$4:duration=$3" \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2 "$1"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
frames() {
  ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames \
    -of default=noprint_wrappers=1:nokey=1 "$1" | grep -m1 -o '^[0-9]*' || true
}
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
