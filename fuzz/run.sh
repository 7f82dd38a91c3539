#!/usr/bin/env bash
# Builds the fuzz harnesses with clang (libFuzzer + address and undefined-
# behaviour sanitizers) straight from the sources, seeds their corpora from
# the game's own files, and runs each for a bounded time.
#
#   fuzz/run.sh                  build, then run every harness (FUZZ_TIME s each)
#   fuzz/run.sh build            build only
#   fuzz/run.sh run plist script build, then run the named harnesses
#   fuzz/run.sh repro NAME FILE  run one harness on one input (with its log lines)
#
# Environment: FUZZ_TIME (seconds per harness, default 120), FUZZ_JOBS
# (harnesses run at once, default: cores - 1), FUZZ_OUT (default
# build/fuzz/libfuzzer). Crashes land in $FUZZ_OUT/artifacts/NAME/, logs in
# $FUZZ_OUT/logs/NAME.log, the growing corpora in $FUZZ_OUT/corpus/NAME/.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${FUZZ_OUT:-$ROOT/build/fuzz/libfuzzer}"
TIME="${FUZZ_TIME:-120}"
JOBS="${FUZZ_JOBS:-$(($(nproc) > 1 ? $(nproc) - 1 : 1))}"
ALL=(plist file_utils sprite_sheet user_default data_manager scene_file timeline image_codec script particle)

need_tools() {
  if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    echo "fuzz: installing clang and libclang-rt-14-dev" >&2
    apt-get install -y clang libclang-rt-14-dev >/dev/null
  fi
  command -v ninja >/dev/null || { echo "fuzz: ninja is needed (apt-get install ninja-build)" >&2; exit 1; }
}

# Which sources each harness needs beyond the engine archive.
extra_sources() {
  case "$1" in
    data_manager) echo "lessons/data_manager.cpp" ;;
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
    echo "cflags = -std=c++20 -O1 -g -w \$san -I\$root -DDS_SOURCE_DIR=\\\"\$root\\\""
    echo "libs = -lpugixml -ldeflate -lspng -lpthread"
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
    local objs=()
    local src
    for src in $(cd "$ROOT" && ls engine/base/*.cpp engine/render/*.cpp engine/io/*.cpp engine/scene/*.cpp \
                   engine/actions/*.cpp engine/input/*.cpp engine/ui/*.cpp engine/studio/*.cpp); do
      echo "build obj/$src.o: cxx \$root/$src"
      echo "  extra = -fsanitize=fuzzer-no-link"
      objs+=("obj/$src.o")
    done
    echo "build lib/libengine.a: ar ${objs[*]}"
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
      echo "build bin/${h}: link $ins lib/libengine.a"
    done
  } > "$f"
  mv "$f" "$OUT/build.ninja"
}

build() {
  need_tools
  write_ninja
  ninja -C "$OUT" -j "$(nproc)" "$@"
}

# Seeds: the real files of each kind from res/ and the examples in docs/.
seed() {
  local s="$OUT/seeds"
  rm -rf "$s"
  mkdir -p "$s"/{plist,file_utils,sprite_sheet,user_default,data_manager,scene_file,timeline,image_codec,script,particle}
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
  cp "$ROOT/res/particle.plist" "$s/particle/"
  cp "$ROOT"/fuzz/seeds/user_default/* "$s/user_default/"
  cp "$ROOT"/fuzz/seeds/user_default/* "$s/plist/"
  cp "$ROOT"/fuzz/seeds/script/* "$s/script/"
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
  esac
}

run_one() {
  local h="$1"
  mkdir -p "$OUT/corpus/$h" "$OUT/artifacts/$h" "$OUT/logs"
  local maxlen=16384
  [[ "$h" == script ]] && maxlen=4096
  ( cd "$OUT/artifacts/$h" &&
    ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:malloc_fill_byte=255:max_malloc_fill_size=1048576" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$OUT/bin/$h" -max_total_time="$TIME" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=5 \
      -max_len="$maxlen" -dict="$(dict_of "$h")" -artifact_prefix="$OUT/artifacts/$h/" -print_final_stats=1 \
      "$OUT/corpus/$h" "$OUT/seeds/$h" > "$OUT/logs/$h.log" 2>&1 ) && rc=0 || rc=$?
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/logs/$h.log" | grep -o '[0-9]*$' || echo "?")
  if [[ $rc -eq 0 ]]; then
    echo "fuzz: $h: clean, ${execs} runs in ${TIME} s, corpus $(ls "$OUT/corpus/$h" | wc -l) files"
  else
    echo "fuzz: $h: FOUND A PROBLEM (exit $rc), see $OUT/logs/$h.log and $OUT/artifacts/$h/"
  fi
  return $rc
}

cmd="${1:-all}"
case "$cmd" in
  build) build ;;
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
    export OUT TIME ROOT
    status=0
    printf '%s\n' "${names[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one {}' || status=1
    exit $status ;;
  *) echo "usage: fuzz/run.sh [build | run [NAME...] | repro NAME FILE]" >&2; exit 2 ;;
esac
