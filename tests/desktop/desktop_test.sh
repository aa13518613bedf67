#!/usr/bin/env bash
# The desktop integration as installed by cmake --install into a fresh
# prefix: desktop entries that validate and claim the model type, a MIME
# entry that the shared-mime-info database built from it uses, the icons,
# and the thumbnailer's Exec line run as a file manager runs it (substituted,
# no display): a PNG of the size asked, equal to penwick-shot's, and for a
# model that does not load no picture, a status that is not 0, and no hang.
#   desktop_test.sh BUILD_DIR SAMPLE.mdl PENWICK_SHOT
set -u
build=$1
sample=$2
shot=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/penwick-desktop.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# A thumbnail of a model of the largest size takes seconds (README); a
# minute means it hangs.
limit=60

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
share=$prefix/share
for f in applications/penwick.desktop applications/penwick-inspect.desktop thumbnailers/penwick.thumbnailer \
    mime/packages/penwick-mdl.xml; do
    [ -f "$share/$f" ] || fail "nothing installed at share/$f"
done
for size in 48 128 256; do
    icon=$share/icons/hicolor/${size}x${size}/apps/penwick.png
    file --brief "$icon" | grep -q "^PNG image data, $size x $size," || fail "icon $icon: $(file --brief "$icon")"
done

# Desktop entries: valid, without even a hint.
for d in penwick penwick-inspect; do
    out=$(desktop-file-validate "$share/applications/$d.desktop" 2>&1) || fail "$d.desktop does not validate"
    [ -z "$out" ] || fail "desktop-file-validate on $d.desktop says: $out"
done

# The MIME entry: well-formed, and the database built from it (and nothing
# else of the prefix) gives model files the type by name, companions too.
xmllint --noout "$share/mime/packages/penwick-mdl.xml" || fail "the MIME entry is not well-formed XML"
update-mime-database "$share/mime" 2>/dev/null || fail "update-mime-database failed"
grep -qx 'model/x-penwick-mdl' "$share/mime/types" || fail "the database has no model/x-penwick-mdl"
mkdir -p "$work/home" "$work/models"
cp "$sample" "${sample%.mdl}T.mdl" "${sample%.mdl}01.mdl" "$work/models/"
cp "$sample" "$work/models/LOUD.MDL"
printf 'not a model\n' >"$work/models/notes.txt"
filetype() {
    # GNOME's query (gio) reads the databases of XDG_DATA_DIRS; generic
    # xdg-mime asks file(1), which knows nothing of them.
    XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME="$work/home" XDG_DATA_DIRS="$1" xdg-mime query filetype "$2"
}
base=$(basename "$sample" .mdl)
for f in "$base.mdl" "${base}T.mdl" "${base}01.mdl" LOUD.MDL; do
    type=$(filetype "$share:/usr/share" "$work/models/$f")
    [ "$type" = model/x-penwick-mdl ] || fail "$f is '$type' with the installed database"
done
type=$(filetype "$share:/usr/share" "$work/models/notes.txt")
[ "$type" != model/x-penwick-mdl ] || fail "notes.txt is taken for a model"
type=$(filetype /usr/share "$work/models/$base.mdl")
[ "$type" != model/x-penwick-mdl ] || fail "the type is known without the installed database: the check proves nothing"

# Both programs are offered for the type.
update-desktop-database "$share/applications" || fail "update-desktop-database failed"
apps=$(PATH="$prefix/bin:$PATH" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home" XDG_CONFIG_DIRS="$work/home" \
    XDG_DATA_DIRS="$share" gio mime model/x-penwick-mdl 2>&1)
for d in penwick penwick-inspect; do
    grep -q "^	$d.desktop$" <<<"$apps" || fail "$d.desktop is not registered for the type: $apps"
done

# The thumbnailer: its Exec line with %s, %i, %o (and %u, %%) substituted as
# a file manager does, run with the prefix's programs and no display.
thumbnailer=$share/thumbnailers/penwick.thumbnailer
grep -qx 'MimeType=model/x-penwick-mdl;' "$thumbnailer" || fail "the thumbnailer is not for the type"
try_exec=$(sed -n 's/^TryExec=//p' "$thumbnailer")
PATH="$prefix/bin" command -v "$try_exec" >/dev/null || fail "TryExec $try_exec is not in the prefix"
read -r -a exec_line <<<"$(sed -n 's/^Exec=//p' "$thumbnailer")"
thumbnail() {  # MODEL SIZE OUT: the status of the thumbnailer, 124 when it ran past the limit
    local args=() word
    for word in "${exec_line[@]}"; do
        word=${word//%s/$2}
        word=${word//%i/$1}
        word=${word//%o/$3}
        word=${word//%u/file:\/\/$1}
        args+=("${word//%%/%}")
    done
    env -u DISPLAY PATH="$prefix/bin:/usr/bin:/bin" timeout "$limit" "${args[@]}" >/dev/null 2>&1
}
for size in 128 256; do
    out=$work/thumb-$size.png
    thumbnail "$work/models/$base.mdl" "$size" "$out" || fail "the thumbnailer failed at $size px"
    file --brief "$out" | grep -q "^PNG image data, $size x $size," || fail "thumbnail $size: $(file --brief "$out")"
    env -u DISPLAY "$shot" "$work/models/$base.mdl" -o "$work/shot-$size.png" --size "$size" "$size" ||
        fail "penwick-shot failed at $size px"
    cmp -s "$out" "$work/shot-$size.png" || fail "the $size px thumbnail is not penwick-shot's picture"
done

# Models that do not load: no picture, a status that is not 0, in time.
mkdir -p "$work/broken"
cp "$sample" "${sample%.mdl}01.mdl" "$work/broken/"  # the textures' file missing
mv "$work/broken/$base.mdl" "$work/broken/no_textures.mdl"
mv "$work/broken/${base}01.mdl" "$work/broken/no_textures01.mdl"
cp "$sample" "${sample%.mdl}T.mdl" "$work/broken/"  # the group file missing
mv "$work/broken/$base.mdl" "$work/broken/no_group.mdl"
mv "$work/broken/${base}T.mdl" "$work/broken/no_groupT.mdl"
head -c 100 "$sample" >"$work/broken/truncated.mdl"
head -c 2000 "$sample" >"$work/broken/cut.mdl"
cp "${sample%.mdl}T.mdl" "$work/broken/companion.mdl"
printf 'not a model\n' >"$work/broken/text.mdl"
: >"$work/broken/empty.mdl"
for model in no_textures no_group truncated cut companion text empty; do
    out=$work/broken/$model.png
    thumbnail "$work/broken/$model.mdl" 256 "$out"
    status=$?
    [ "$status" != 124 ] || fail "the thumbnailer ran past $limit s on $model.mdl"
    [ "$status" != 0 ] || fail "the thumbnailer succeeded on $model.mdl"
    [ ! -e "$out" ] || fail "the thumbnailer left a picture for $model.mdl"
    [ -z "$(ls -A "$work/broken" | grep -v '\.mdl$')" ] || fail "files left behind after $model.mdl: $(ls "$work/broken")"
done

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "desktop integration installed, validated and thumbnailing from $prefix"
