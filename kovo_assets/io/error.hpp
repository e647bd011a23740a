// The readers' names for the one error type of every package (base/error.hpp): `error::Error`,
// `Result<T>`, `fail` and KOVO_TRY, as every disc and format reader uses them.
#pragma once

#include "base/error.hpp"

namespace kovo_assets {

namespace error {
using kovo_base::error::Error;
}  // namespace error

using kovo_base::fail;
using kovo_base::Result;

}  // namespace kovo_assets
