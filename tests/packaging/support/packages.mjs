// The packages as scripts/package makes them, each into a temporary folder of its own, from the
// builds that are there (--no-build): the release program in build/release for the Debian
// package, the Windows build for the installer. vyrn-package-texts, the tool that gives the
// packages the texts they share with the program, is $VYRN_PACKAGE_TEXTS, else the release
// build's.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const REPOSITORY = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

export const packageTextsTool = () =>
    path.resolve(process.env.VYRN_PACKAGE_TEXTS || path.join(REPOSITORY, 'build/release/packaging/vyrn-package-texts'));

// A command's outcome; a command that cannot be started is an exception.
export function run(command, args, options = {}) {
    const result = spawnSync(command, args, { encoding: 'utf8', timeout: 120000, ...options });
    if (result.error) throw result.error;
    const { status, stdout, stderr } = result;
    return { status, stdout, stderr, output: stdout + stderr };
}

// One text of vyrn-package-texts, without its final newline.
export function packageText(name, ...args) {
    const result = run(packageTextsTool(), [name, ...args]);
    if (result.status !== 0) throw new Error(`vyrn-package-texts ${name}: ${result.output}`);
    return result.stdout.replace(/\n$/, '');
}

// Runs scripts/package for `kind` ('deb' or 'msi'), under `version` when given, into a new
// temporary folder; the path of the one package it made there.
export function makePackage(kind, { version } = {}) {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), `vyrn-package-${kind}-`));
    const args = [`--${kind}`, '--no-build', '--out', out, ...(version ? ['--version', version] : [])];
    const made = run(path.join(REPOSITORY, 'scripts/package'), args, {
        env: { ...process.env, VYRN_PACKAGE_TEXTS: packageTextsTool() },
    });
    if (made.status !== 0) throw new Error(`scripts/package ${args.join(' ')} failed:\n${made.output}`);
    const files = fs.readdirSync(out);
    if (files.length !== 1) throw new Error(`scripts/package made ${files.join(', ') || 'nothing'} in ${out}`);
    return path.join(out, files[0]);
}

// The rows of one table of an installer database, as objects keyed by column name (msiinfo
// export gives the column names, their types and the key columns, then a row a line).
export function msiTable(msi, table) {
    const exported = run('msiinfo', ['export', msi, table]);
    if (exported.status !== 0) throw new Error(`msiinfo export ${table}: ${exported.output}`);
    const [columns, , , ...rows] = exported.stdout.replace(/\r/g, '').replace(/\n$/, '').split('\n');
    const names = columns.split('\t');
    return rows.map((row) => Object.fromEntries(row.split('\t').map((value, i) => [names[i], value])));
}

// A version after the build's, for an upgrade: its third number one higher.
export const newerVersion = () =>
    `v${packageText('msi-version').replace(/\d+$/, (last) => String(Number(last) + 1))}`;
