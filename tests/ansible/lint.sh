#!/bin/bash
# The collection's own checks, offline:
#   - ansible-test sanity, the tests that need no Python packages from PyPI
#     (README.md, "Configuring many sites with Ansible", lists them)
#   - ansible-doc renders every module, and lists exactly the modules there are
#   - ansible-lint on the example playbooks
#
#   lint.sh SOURCE_DIR
#
# Debian's ansible-core and ansible-lint, with Debian's Python (a python3
# earlier on the PATH, such as a pyenv shim, is not the one they were made for).
# Exit status 77 is a skip (a tool missing); with CI=true a skip is a failure.
set -u
src=$(readlink -f "$1")
collection="$src/ansible/ansible_collections/swp/units"

fail() { echo "lint.sh: FAIL: $*" >&2; exit 1; }
skip() {
    [ "${CI:-}" = true ] && fail "cannot run under CI: $*"
    echo "lint.sh: SKIP: $*"
    exit 77
}
for tool in /usr/bin/ansible-test /usr/bin/ansible-doc /usr/bin/ansible-lint /usr/bin/shellcheck; do
    [ -x "$tool" ] || skip "$tool is not installed (make deps installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/ansible_collections/swp"
clean_env() {
    env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 ANSIBLE_NOCOLOR=1 PYTHONDONTWRITEBYTECODE=1 "$@"
}

# ansible-test writes its results into the collection: a copy keeps them
# out of the source tree.
cp -a "$collection" "$work/ansible_collections/swp/units"
# Tests with requirements install them from PyPI into a virtual environment.
OFFLINE_SANITY="action-plugin-docs compile empty-init future-import-boilerplate ignores line-endings
    metaclass-boilerplate no-assert no-basestring no-dict-iteritems no-dict-iterkeys no-dict-itervalues
    no-get-exception no-illegal-filenames no-main-display no-smart-quotes no-unicode-literals
    replace-urlopen shebang shellcheck symlinks use-argspec-type-path use-compat-six"
args=()
for t in $OFFLINE_SANITY; do args+=(--test "$t"); done
(cd "$work/ansible_collections/swp/units" &&
    clean_env /usr/bin/ansible-test sanity --python "$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')" \
        "${args[@]}") || fail "ansible-test sanity"

modules=$(cd "$collection/plugins/modules" && ls ./*.py | sed 's|^\./||; s|\.py$||' | sort)
listed=$(clean_env ANSIBLE_COLLECTIONS_PATH="$src/ansible" /usr/bin/ansible-doc -t module -l swp.units |
    awk '{print $1}' | sed 's/^swp\.units\.//' | sort)
[ "$modules" = "$listed" ] || fail "ansible-doc lists \"$listed\", the collection has \"$modules\""
for m in $modules; do
    clean_env ANSIBLE_COLLECTIONS_PATH="$src/ansible" /usr/bin/ansible-doc -t module "swp.units.$m" >"$work/doc" 2>&1 ||
        { cat "$work/doc"; fail "ansible-doc swp.units.$m"; }
    ! grep -qE '^\[WARNING\]|^ERROR' "$work/doc" || { cat "$work/doc"; fail "ansible-doc swp.units.$m warns"; }
    for section in OPTIONS EXAMPLES 'RETURN VALUES'; do
        grep -q "^$section" "$work/doc" || fail "ansible-doc swp.units.$m shows no $section"
    done
done
echo "lint.sh: ansible-doc renders $(echo $modules)"

# ansible-lint 6.13 with ansible-core 2.14 finds collections in the folder
# above the first entry of ANSIBLE_COLLECTIONS_PATH, hence the path that ends
# in ansible_collections.
(cd "$src/ansible/examples" &&
    clean_env ANSIBLE_COLLECTIONS_PATH="$src/ansible/ansible_collections" \
        /usr/bin/ansible-lint --offline --strict ./*.yml) >"$work/lint" 2>&1 || { cat "$work/lint"; fail "ansible-lint"; }
grep -q '0 failure(s), 0 warning(s)' "$work/lint" && ! grep -q 'WARNING' "$work/lint" ||
    { cat "$work/lint"; fail "ansible-lint is not clean"; }
echo "lint.sh: passed"
