#!/usr/bin/env bash
# Builds the fuzz harnesses with clang (libFuzzer + address and undefined-
# behaviour sanitizers) straight from the sources, seeds their corpora from
# the game's own files, and runs each for a bounded time in fork mode: every
# input batch runs in a fresh child process, so a fault that depends on what
# ran before in the same process is not hidden, and a crash, a timeout or a
# memory-limit hit is kept and counted while the run goes on.
#
#   fuzz/run.sh                  build, then run every harness (FUZZ_TIME s each)
#   fuzz/run.sh build            build only
#   fuzz/run.sh run plist script build, then run the named harnesses
#   fuzz/run.sh repro NAME FILE  run one harness on one input (with its log lines)
#   fuzz/run.sh seeds DIR        only write the seed corpora into DIR/NAME/ (the
#                                tests replay them; needs no clang)
#
# Environment: FUZZ_TIME (seconds per harness, default 120), FUZZ_JOBS
# (harnesses run at once, default: at most 4), FUZZ_FORKS (child processes of
# each harness, default 1), FUZZ_OUT (default build/fuzz/libfuzzer). Findings
# (crash-*, timeout-*, oom-*) land in $FUZZ_OUT/artifacts/NAME/, logs in
# $FUZZ_OUT/logs/NAME.log, the growing corpora in $FUZZ_OUT/corpus/NAME/.
# A fixed finding goes into fuzz/findings/NAME/, which the tests replay.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${FUZZ_OUT:-$ROOT/build/fuzz/libfuzzer}"
TIME="${FUZZ_TIME:-120}"
# The machine is shared: a handful of harnesses at a time.
JOBS="${FUZZ_JOBS:-$(($(nproc) > 4 ? 4 : ($(nproc) > 1 ? $(nproc) - 1 : 1)))}"
FORKS="${FUZZ_FORKS:-1}"
ALL=(plist file_utils sprite_sheet user_default data_manager scene_file timeline image_codec script particle
     sound_length lesson_play deflate)

need_tools() {
  if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    echo "fuzz: installing clang and libclang-rt-14-dev" >&2
    apt-get install -y clang libclang-rt-14-dev >/dev/null
  fi
  command -v ninja >/dev/null || { echo "fuzz: ninja is needed (apt-get install ninja-build)" >&2; exit 1; }
}

# Which sources each harness needs beyond the engine and game archives.
extra_sources() {
  case "$1" in
    script) echo "host/headless/script.cpp" ;;
    *) echo "" ;;
  esac
}

write_ninja() {
  mkdir -p "$OUT"
  local f="$OUT/build.ninja.new"
  {
    echo "cxx = clang++"
    echo "root = $ROOT"
    echo "san = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    echo "cflags = -std=c++20 -O1 -g -w \$san -I\$root -DDS_SOURCE_DIR=\\\"\$root\\\" -DDS_SIMD_AVX2=1"
    echo "libs = -lpugixml -ldeflate -lspng -lz -lpthread"
    echo "rule cxx"
    echo "  command = \$cxx \$cflags \$extra -MMD -MF \$out.d -c \$in -o \$out"
    echo "  depfile = \$out.d"
    echo "  deps = gcc"
    echo "  description = CXX \$in"
    echo "rule ar"
    echo "  command = rm -f \$out && ar crs \$out \$in"
    echo "rule link"
    echo "  command = \$cxx \$san -fsanitize=fuzzer \$in -o \$out \$libs"
    echo "  description = LINK \$out"
    local objs=() game=()
    local src
    for src in $(cd "$ROOT" && ls engine/base/*.cpp engine/render/*.cpp engine/io/*.cpp engine/scene/*.cpp \
                   engine/actions/*.cpp engine/input/*.cpp engine/ui/*.cpp engine/studio/*.cpp \
                   engine/audio/common/*.cpp); do
      echo "build obj/$src.o: cxx \$root/$src"
      echo "  extra = -fsanitize=fuzzer-no-link"
      objs+=("obj/$src.o")
    done
    echo "build lib/libengine.a: ar ${objs[*]}"
    # The game's folders, for the harnesses that play a lesson (an archive:
    # each harness takes only what it uses).
    # The developer page is a setting of the CMake build; the fuzz build takes its default.
    local url
    url=$(sed -n 's/^set(DS_DEVELOPER_PAGE_URL "\([^"]*\)".*/\1/p' "$ROOT/CMakeLists.txt")
    for src in $(cd "$ROOT" && find shell catalogue lessons colouring gallery platform -name '*.cpp' 2>/dev/null | sort); do
      echo "build obj/$src.o: cxx \$root/$src"
      echo "  extra = -fsanitize=fuzzer-no-link '-DDS_DEVELOPER_PAGE_URL=\"$url\"'"
      game+=("obj/$src.o")
    done
    echo "build lib/libgame.a: ar ${game[*]}"
    local h e
    for h in "${ALL[@]}"; do
      local ins="obj/fuzz/${h}_fuzz.o"
      echo "build obj/fuzz/${h}_fuzz.o: cxx \$root/fuzz/${h}_fuzz.cpp"
      echo "  extra = -fsanitize=fuzzer-no-link"
      for e in $(extra_sources "$h"); do
        echo "build obj/$e.o: cxx \$root/$e"
        echo "  extra = -fsanitize=fuzzer-no-link"
        ins="$ins obj/$e.o"
      done
      echo "build bin/${h}: link $ins lib/libgame.a lib/libengine.a"
    done
  } > "$f"
  mv "$f" "$OUT/build.ninja"
}

build() {
  need_tools
  write_ninja
  ninja -C "$OUT" -j "$(nproc)" "$@"
}

# Seeds: the real files of each kind from res/, the examples in docs/, and
# the hand-made ones in fuzz/seeds/NAME/.
seed() {
  local s="${1:-$OUT/seeds}"
  rm -rf "$s"
  local h
  for h in "${ALL[@]}"; do
    mkdir -p "$s/$h"
    if [[ -d "$ROOT/fuzz/seeds/$h" ]]; then cp "$ROOT/fuzz/seeds/$h"/* "$s/$h/"; fi
  done
  local i=0 f
  while IFS= read -r f; do
    i=$((i + 1))
    cp "$f" "$s/plist/$i.plist"
    cp "$f" "$s/file_utils/$i.plist"
  done < <(find "$ROOT/res" -name '*.plist' | sort | awk 'NR % 4 == 1 || !/data.plist/')
  cp "$ROOT/res/moregame/moregame.plist" "$ROOT/res/Loading/Plist.plist" "$s/sprite_sheet/"
  find "$ROOT/res/iearnDrawing" -name data.plist | sort | awk 'NR % 3 == 1' | while IFS= read -r f; do
    cp "$f" "$s/data_manager/$(echo "${f#$ROOT/res/}" | tr / _)"
  done
  # A lesson played: a few real lessons (each input runs 3 s of lesson).
  find "$ROOT/res/iearnDrawing" -name data.plist | sort | awk 'NR % 9 == 1' | while IFS= read -r f; do
    cp "$f" "$s/lesson_play/$(echo "${f#$ROOT/res/}" | tr / _)"
  done
  # Sounds: the short ones of the game (the long music would make every run slow).
  find "$ROOT/res" -name '*.mp3' -size -24k | sort | while IFS= read -r f; do
    cp "$f" "$s/sound_length/$(basename "$f" | tr ' ' _)"
  done
  cp "$ROOT/res/particle.plist" "$s/particle/"
  cp "$ROOT"/fuzz/seeds/user_default/* "$s/plist/"
  # Fenced examples from the format documents.
  awk -v dir="$s/sprite_sheet" '/^```xml/{n++; f=dir "/doc" n ".plist"; on=1; next} /^```/{on=0} on{print > f}' \
    "$ROOT/docs/sprite-sheet.md"
  cp "$s"/sprite_sheet/doc*.plist "$s/plist/"
  awk -v dir="$s/scene_file" '/^```json/{n++; f=dir "/doc" n ".json"; on=1; next} /^```/{on=0} on{print > f}' \
    "$ROOT/docs/scene-files.md"
  while IFS= read -r f; do
    cp "$f" "$s/scene_file/$(echo "${f#$ROOT/res/}" | tr / _)"
    cp "$f" "$s/timeline/$(echo "${f#$ROOT/res/}" | tr / _)"
  done < <(find "$ROOT/res" -name '*.csb' | sort)
  printf '{"timeline": %s}\n' "$(awk '/^"timeline": \{/{on=1; sub(/^"timeline": /, "")} on{print} on && /^}/{exit}' \
    "$ROOT/docs/scene-files.md")" > "$s/timeline/doc.json"
  # Pictures: small real ones as files (mode byte 0), and a few built ones (odd mode byte).
  i=0
  while IFS= read -r f; do
    i=$((i + 1))
    { printf '\x00'; cat "$f"; } > "$s/image_codec/file$i"
  done < <(find "$ROOT/res" -name '*.png' -size -3k | sort | awk 'NR % 40 == 1')
  # Small JPEGs (baseline, progressive, grey, 4:2:0): a big one would make every run slow.
  if command -v convert >/dev/null; then
    local opts
    i=0
    for opts in "-quality 90" "-interlace Plane" "-colorspace Gray" "-sampling-factor 4:2:0 -quality 40"; do
      i=$((i + 1))
      # shellcheck disable=SC2086
      convert -size 24x16 gradient:red-blue $opts "jpeg:$s/small$i.jpg" && \
        { printf '\x00'; cat "$s/small$i.jpg"; } > "$s/image_codec/jpeg$i" && rm -f "$s/small$i.jpg"
    done
  fi
  # Deflate: a few real files as they are (mostly incompressible), besides the hand-made programs.
  for f in "$ROOT/res/cloud.png" "$ROOT/res/particle.png"; do
    { printf '\x00'; cat "$f"; } > "$s/deflate/$(basename "$f" .png)"
  done
  local mode
  for mode in '\x01\x07\x05\x00\x00' '\x01\x03\x03\x42\x03\x00\x00\x00\xff\xff\xff' '\x01\x10\x02\x18\x01' \
              '\x01\x08\x08\x44\x00' '\x01\x04\x04\x9a\x01\x10\x20\x30\x40\x50\x60\x02\x80\x40'; do
    { printf "$mode"; head -c 600 /dev/zero | tr '\0' '\1'; } > "$s/image_codec/built$(echo "$mode" | md5sum | head -c 6)"
  done
}

dict_of() {
  case "$1" in
    plist | file_utils | sprite_sheet | user_default | data_manager | particle) echo "$ROOT/fuzz/dict/plist.dict" ;;
    scene_file | timeline) echo "$ROOT/fuzz/dict/json.dict" ;;
    image_codec) echo "$ROOT/fuzz/dict/png.dict" ;;
    script) echo "$ROOT/fuzz/dict/script.dict" ;;
    sound_length) echo "$ROOT/fuzz/dict/sound.dict" ;;
    lesson_play) echo "$ROOT/fuzz/dict/plist.dict" ;;
    *) echo "" ;;  # no tokens: deflate takes any bytes
  esac
}

run_one() {
  local h="$1"
  mkdir -p "$OUT/corpus/$h" "$OUT/artifacts/$h" "$OUT/logs"
  # Inputs may grow past the largest seed, which must itself fit whole.
  local maxlen=16384 largest
  [[ "$h" == script ]] && maxlen=4096
  largest=$(find "$OUT/seeds/$h" "$ROOT/fuzz/findings/$h" -type f -printf '%s\n' 2>/dev/null | sort -n | tail -1)
  [[ -n "$largest" && "$largest" -ge "$maxlen" ]] && maxlen=$((largest + 4096))
  local findings=()
  [[ -d "$ROOT/fuzz/findings/$h" ]] && findings=("$ROOT/fuzz/findings/$h")
  local dict=()
  [[ -n "$(dict_of "$h")" ]] && dict=(-dict="$(dict_of "$h")")
  local started="$OUT/logs/$h.started"
  touch "$started"
  ( cd "$OUT/artifacts/$h" &&
    ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:malloc_fill_byte=255:max_malloc_fill_size=1048576" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$OUT/bin/$h" -fork="$FORKS" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$TIME" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10 \
      -max_len="$maxlen" "${dict[@]}" -artifact_prefix="$OUT/artifacts/$h/" -print_final_stats=1 \
      "$OUT/corpus/$h" "$OUT/seeds/$h" "${findings[@]}" > "$OUT/logs/$h.log" 2>&1 ) && rc=0 || rc=$?
  # Fork mode's status lines end in "oom/timeout/crash: O/T/C time: Ns".
  local last ooms timeouts crashes execs
  last=$(grep -o 'oom/timeout/crash: [0-9]*/[0-9]*/[0-9]*' "$OUT/logs/$h.log" | tail -1 | grep -o '[0-9/]*$')
  IFS=/ read -r ooms timeouts crashes <<< "${last:-?/?/?}"
  execs=$(grep -o '^#[0-9]*' "$OUT/logs/$h.log" | tail -1 | tr -d '#')
  local kept
  kept=$(find "$OUT/artifacts/$h" -type f -newer "$started" | wc -l)
  if [[ $rc -eq 0 && "$crashes" == 0 && "$timeouts" == 0 && "$ooms" == 0 && $kept -eq 0 ]]; then
    echo "fuzz: $h: clean: ${execs:-?} runs in ${TIME} s, 0 crashes, 0 timeouts, 0 memory-limit hits, corpus $(ls "$OUT/corpus/$h" | wc -l) files"
    return 0
  fi
  echo "fuzz: $h: FOUND $crashes crashes, $timeouts timeouts, $ooms memory-limit hits (exit $rc, ${execs:-?} runs); kept in $OUT/artifacts/$h/, see $OUT/logs/$h.log"
  return 1
}

cmd="${1:-all}"
case "$cmd" in
  build) build ;;
  seeds)
    [[ $# -eq 2 ]] || { echo "usage: fuzz/run.sh seeds DIR" >&2; exit 2; }
    # The seeds replace what is there: only a new or empty folder is taken.
    if [[ -e "$2" && -n "$(ls -A "$2" 2>/dev/null)" ]]; then
      echo "fuzz: $2 is not empty; give a new or empty folder" >&2
      exit 2
    fi
    seed "$2" ;;
  repro)
    build "bin/$2"
    ASAN_OPTIONS="malloc_fill_byte=255:max_malloc_fill_size=1048576" FUZZ_LOG=1 "$OUT/bin/$2" "$3" ;;
  run | all)
    shift || true
    names=("$@")
    [[ ${#names[@]} -eq 0 ]] && names=("${ALL[@]}")
    build $(printf 'bin/%s ' "${names[@]}")
    seed
    export -f run_one dict_of
    export OUT TIME ROOT FORKS
    status=0
    printf '%s\n' "${names[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one {}' || status=1
    exit $status ;;
  *) echo "usage: fuzz/run.sh [build | run [NAME...] | repro NAME FILE | seeds DIR]" >&2; exit 2 ;;
esac
