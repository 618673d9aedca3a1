#pragma once

// The program's resources (text bundles, schema, report templates, upgrade
// scripts) are compiled into the static core library, which registers them
// only when something names their registration function. Every reader of a
// resource calls this first; it is cheap after the first call and safe from
// any thread.
namespace Resources {

void initialize();

} // namespace Resources
