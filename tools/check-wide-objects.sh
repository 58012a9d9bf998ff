#!/bin/sh
# The engine's AVX2 sources run only after a processor check. If one of them defined a function
# that a baseline source also uses (an inline function of the standard library or of a header,
# say), the linker could keep the AVX2 copy for everybody, and a processor without AVX2 would
# crash in it. So every weak or unique definition such an object holds must be its own (its
# name carries the architecture); anything else fails here.
#
#   check-wide-objects.sh OBJECT_LIST   (the library's objects, one a line, as the build lists them)

list=$1
[ -r "$list" ] || { echo "cannot read the object list $list"; exit 2; }
objects=$(grep -E 'Avx2\.cpp\.o$' "$list" | sort)

if [ -z "$objects" ]; then
    echo "no AVX2 objects in $list (a build without them)"
    exit 77
fi

status=0

for object in $objects; do
    [ -r "$object" ] || { echo "$object is listed but not built"; status=1; continue; }
    shared=$(nm -C --defined-only "$object" | awk '$2 == "W" || $2 == "V" || $2 == "u"' \
                 | grep -v -e 'avx2' -e 'DW\.ref\.__gxx_personality_v0')

    if [ -n "$shared" ]; then
        echo "$object defines code a baseline object may share:"
        echo "$shared"
        status=1
    else
        echo "$object: only its own definitions"
    fi
done

exit $status
