// node scripts/gltf-validate.mjs <file.glb>...: checks each file with the glTF validator installed
// in tools/gltf-validator (scripts/install-deps.sh runs `npm ci` there), prints every issue it
// reports and one count line per file, and exits 1 when any file has an error.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../tools/gltf-validator/package.json', import.meta.url));
const validator = require('gltf-validator');
const severities = ['error', 'warning', 'info', 'hint'];

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('usage: node scripts/gltf-validate.mjs <file.glb>...');
  process.exit(2);
}
let failed = false;
for (const file of files) {
  const bytes = new Uint8Array(await readFile(file));
  const report = await validator.validateBytes(bytes, { uri: file, maxIssues: 0 });
  const issues = report.issues;
  for (const m of issues.messages) {
    console.log(`${file}: ${severities[m.severity] ?? m.severity} ${m.code} ${m.pointer ?? ''}: ${m.message}`);
  }
  console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
              `${issues.numInfos} infos, ${issues.numHints} hints`);
  if (issues.numErrors > 0) failed = true;
}
process.exit(failed ? 1 : 0);
