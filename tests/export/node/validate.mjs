// Runs the Khronos glTF validator on each file given; fails on any error or
// warning (information and hints are listed, not counted against a file).
// usage: node validate.mjs FILE.glb...
import fs from 'node:fs';
import path from 'node:path';
import validator from 'gltf-validator';

let bad = 0;
for (const file of process.argv.slice(2)) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), { maxIssues: 0 });
    const { numErrors, numWarnings, numInfos, numHints, messages } = report.issues;
    console.log(`${path.basename(file)}: ${numErrors} errors, ${numWarnings} warnings, ${numInfos} infos, ` +
        `${numHints} hints (validator ${report.validatorVersion})`);
    for (const m of messages) {
        const severity = ['error', 'warning', 'info', 'hint'][m.severity];
        console.log(`  ${severity} ${m.code} ${m.pointer || ''}: ${m.message}`);
    }
    if (numErrors || numWarnings) bad += 1;
}
process.exit(bad ? 1 : 0);
