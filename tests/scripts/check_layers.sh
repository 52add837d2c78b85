#!/usr/bin/env bash
# scripts/check-layers on small trees of its own: each case writes a README and one source file
# and says whether the check must pass or fail.
set -uo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

readme_with_links() {
  cat <<'MD'
# app/

## Feature links

| feature | includes | why |
|---|---|---|
| `shop` | `cart` | the shop's page shows the cart's count |

## Allowed exceptions

- `app/modules/shop/controllers/legacy.cpp` -> `<QWidget>`: kept for the test.
MD
}

failures=0
# case name, expected (pass/fail), file, its include line
run_case() {
  local name=$1 expected=$2 file=$3 include=$4 tree="$work/$1"
  mkdir -p "$tree/app" "$tree/app/modules/cart/models" "$(dirname "$tree/$file")"
  readme_with_links >"$tree/app/README.md"
  echo '#pragma once' >"$tree/app/modules/cart/models/cart.h"
  printf '%s\n' "$include" >"$tree/$file"
  local got=pass output
  output=$("$check" "$tree" 2>&1) || got=fail
  if [[ $got != "$expected" ]]; then
    echo "FAIL $name: expected $expected, got $got"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

run_case named_link pass app/modules/shop/views/shop_view.cpp '#include "app/modules/cart/models/cart.h"'
run_case unnamed_link fail app/modules/cart/views/cart_view.cpp '#include "app/modules/shop/views/shop_view.h"'
run_case link_the_other_way fail app/modules/cart/models/total.cpp '#include "app/modules/shop/models/item.h"'
run_case same_feature pass app/modules/cart/views/cart_view.cpp '#include "app/modules/cart/models/cart.h"'
run_case core_from_feature pass app/modules/cart/views/cart_view.cpp '#include "app/data/models/json_read.h"'
run_case upward_include fail app/data/models/item.cpp '#include "app/modules/cart/models/cart.h"'
run_case loader_in_controller fail app/modules/cart/controllers/cart_controller.cpp '#include "app/ui/components/app_loader.h"'
run_case dialog_in_controller fail app/modules/cart/controllers/cart_controller.h '#include "app/ui/dialogs/app_dialogs.h"'
run_case qt_widget_in_controller fail app/modules/shop/main/controllers/list_controller.h '#include <QFileDialog>'
run_case facade_in_controller pass app/modules/cart/controllers/cart_controller.cpp '#include "app/utils/busy_overlay.h"'
run_case named_widget_exception pass app/modules/shop/controllers/legacy.cpp '#include <QWidget>'
run_case loader_in_view pass app/modules/cart/views/cart_view.cpp '#include "app/ui/components/app_loader.h"'

# A link row without a reason is refused.
tree="$work/no_reason"
mkdir -p "$tree/app/modules/shop"
printf '## Feature links\n\n| `shop` | `cart` | |\n' >"$tree/app/README.md"
if "$check" "$tree" >/dev/null 2>&1; then
  echo "FAIL link_without_reason: the check passed"
  failures=$((failures + 1))
else
  echo "ok   link_without_reason"
fi

((failures == 0))
