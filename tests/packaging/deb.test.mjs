// The Debian package as scripts/package makes it from the release build: lintian's verdict, its
// files and maintainer scripts, and (as root) what installing, upgrading, removing and purging it
// do in a throwaway root (dpkg --root, the maintainer scripts run outside a chroot with
// DPKG_ROOT, as dpkg does for such roots). No service starts there: the scripts start one only
// on a system that runs systemd.
//
//   node --test tests/packaging/      (after scripts/build --target vyrn --target vyrn-package-texts)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makePackage, newerVersion, packageText, packageTextsTool, run } from './support/packages.mjs';

const MAINTAINER_SCRIPTS = ['postinst', 'postrm', 'preinst', 'prerm'];

// What the package holds: mode, owner and path (with a link's target), as dpkg-deb -c lists them.
const EXPECTED_FILES = [
    'drwxr-xr-x root/root ./',
    'drwxr-xr-x root/root ./lib/',
    'drwxr-xr-x root/root ./lib/systemd/',
    'drwxr-xr-x root/root ./lib/systemd/system/',
    '-rw-r--r-- root/root ./lib/systemd/system/vyrn.service',
    'drwxr-xr-x root/root ./opt/',
    'drwxr-xr-x root/root ./opt/vyrn/',
    'lrwxrwxrwx root/root ./opt/vyrn/etc -> /etc/opt/vyrn',
    'lrwxrwxrwx root/root ./opt/vyrn/var -> /var/opt/vyrn',
    '-rwxr-xr-x root/root ./opt/vyrn/vyrn',
    'drwxr-xr-x root/root ./usr/',
    'drwxr-xr-x root/root ./usr/lib/',
    'drwxr-xr-x root/root ./usr/lib/sysusers.d/',
    '-rw-r--r-- root/root ./usr/lib/sysusers.d/vyrn.conf',
    'drwxr-xr-x root/root ./usr/share/',
    'drwxr-xr-x root/root ./usr/share/doc/',
    'drwxr-xr-x root/root ./usr/share/doc/vyrn/',
    '-rw-r--r-- root/root ./usr/share/doc/vyrn/changelog.gz',
    '-rw-r--r-- root/root ./usr/share/doc/vyrn/copyright',
    'drwxr-xr-x root/root ./usr/share/lintian/',
    'drwxr-xr-x root/root ./usr/share/lintian/overrides/',
    '-rw-r--r-- root/root ./usr/share/lintian/overrides/vyrn',
].sort();

const temporaries = [];
const temporaryDir = (prefix) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    temporaries.push(dir);
    return dir;
};
after(() => {
    for (const dir of temporaries) fs.rmSync(dir, { recursive: true, force: true });
});

describe('the Debian package', () => {
    let deb;
    let unpacked;

    before(() => {
        deb = makePackage('deb');
        temporaries.push(path.dirname(deb));
        unpacked = temporaryDir('vyrn-deb-unpacked-');
        assert.equal(run('dpkg-deb', ['-x', deb, unpacked]).status, 0);
        assert.equal(run('dpkg-deb', ['-e', deb, path.join(unpacked, 'DEBIAN')]).status, 0);
    });

    it('is named for the build version and passes lintian without an error or a warning', () => {
        assert.equal(path.basename(deb), `vyrn_${packageText('debian-version')}_amd64.deb`);
        const lintian = run('lintian', ['--fail-on', 'error,warning', deb]);
        assert.equal(lintian.status, 0, lintian.output);
        assert.doesNotMatch(lintian.stdout, /^[EW]: /m, lintian.stdout);
    });

    it('holds the program, its unit and account, the links to its configuration and data, and nothing else', () => {
        const listed = run('dpkg-deb', ['-c', deb]);
        assert.equal(listed.status, 0, listed.output);
        // "drwxr-xr-x root/root 0 2026-04-29 00:00 ./opt/" without the size and the time.
        const files = listed.stdout
            .trim()
            .split('\n')
            .map((line) => line.split(/\s+/))
            .map(([mode, owner, , , , ...name]) => `${mode} ${owner} ${name.join(' ')}`)
            .sort();
        assert.deepEqual(files, EXPECTED_FILES);

        // The very unit the program's own install writes for /opt/vyrn: one source of its text.
        const unit = run(packageTextsTool(), ['systemd-unit']).stdout;
        assert.equal(fs.readFileSync(path.join(unpacked, 'lib/systemd/system/vyrn.service'), 'utf8'), unit);
        assert.match(unit, /^ExecStart=\/opt\/vyrn\/vyrn$/m);
        assert.match(unit, /^ReadWritePaths=\/opt\/vyrn\/etc \/opt\/vyrn\/var$/m);
        assert.match(
            fs.readFileSync(path.join(unpacked, 'usr/lib/sysusers.d/vyrn.conf'), 'utf8'),
            /^u vyrn - "Vyrn Server" \/var\/opt\/vyrn$/m,
        );
        const program = run('file', ['-b', path.join(unpacked, 'opt/vyrn/vyrn')]).stdout;
        assert.match(program, /ELF 64-bit LSB pie executable, x86-64/);
        assert.match(program, /, stripped/);
    });

    it('names its version, the libraries it needs and the account tool in its control file', () => {
        const field = (name) => run('dpkg-deb', ['-f', deb, name]).stdout.trim();
        assert.equal(field('Package'), 'vyrn');
        assert.equal(field('Version'), packageText('debian-version'));
        assert.equal(field('Architecture'), 'amd64');
        const depends = field('Depends').split(/,\s*/);
        for (const needed of ['libc6', 'libssl3', 'libsqlite3-0']) {
            assert.ok(
                depends.some((each) => each.startsWith(`${needed} `) || each === needed),
                `${needed} in ${depends}`,
            );
        }
        // The service speaks systemd's notification protocol itself: libsystemd is not linked.
        assert.ok(!depends.some((each) => each.startsWith('libsystemd')), depends.join(', '));
        assert.ok(depends.includes('systemd | systemd-sysusers'), depends.join(', '));
        assert.ok(depends.includes('tzdata'), depends.join(', '));
        const installedKiB = Number(field('Installed-Size'));
        const programKiB = fs.statSync(path.join(unpacked, 'opt/vyrn/vyrn')).size / 1024;
        assert.ok(installedKiB >= programKiB && installedKiB < programKiB + 64, `${installedKiB} KiB`);
    });

    it('has valid maintainer scripts, and sums of every file it installs', () => {
        const control = path.join(unpacked, 'DEBIAN');
        const scripts = fs.readdirSync(control).filter((name) => !['control', 'md5sums'].includes(name));
        assert.deepEqual(scripts.sort(), MAINTAINER_SCRIPTS);
        for (const script of scripts) {
            const file = path.join(control, script);
            assert.equal(fs.statSync(file).mode & 0o777, 0o755, script);
            const text = fs.readFileSync(file, 'utf8');
            assert.ok(text.startsWith('#!/bin/sh\n'), script);
            assert.match(text, /^set -e$/m, script);
            // Debian's /bin/sh: dash, which refuses what only bash reads.
            const parsed = run('dash', ['-n', file]);
            assert.equal(parsed.status, 0, `${script}: ${parsed.output}`);
        }
        const summed = run('md5sum', ['--check', '--strict', path.join(control, 'md5sums')], { cwd: unpacked });
        assert.equal(summed.status, 0, summed.output);
        const regularFiles = EXPECTED_FILES.filter((line) => line.startsWith('-')).length;
        assert.equal(summed.stdout.trim().split('\n').length, regularFiles, summed.stdout);
    });
});

// dpkg acting on a root of its own: the maintainer scripts run outside a chroot, with DPKG_ROOT
// (the root has no shell or tools of its own), and the libraries the package needs count as
// there.
const dpkgIn = (root, ...args) =>
    run('dpkg', [`--root=${root}`, '--force-script-chrootless', '--force-depends', ...args], {
        env: { ...process.env, DPKG_ROOT: root },
    });

// An empty system for dpkg: its database and an /etc, nothing else.
const throwawayRoot = () => {
    const root = temporaryDir('vyrn-deb-root-');
    fs.mkdirSync(path.join(root, 'etc'));
    fs.mkdirSync(path.join(root, 'var/lib/dpkg/info'), { recursive: true });
    fs.mkdirSync(path.join(root, 'var/lib/dpkg/updates'));
    fs.writeFileSync(path.join(root, 'var/lib/dpkg/status'), '');
    fs.writeFileSync(path.join(root, 'var/lib/dpkg/available'), '');
    return root;
};

// The package's state in the root's database ("ii" installed, "rc" removed with its
// configuration kept), or undefined when dpkg knows no such package.
const packageState = (root) => {
    const query = run('dpkg-query', [`--admindir=${root}/var/lib/dpkg`, '-W', '-f=${db:Status-Abbrev}', 'vyrn']);
    return query.status === 0 ? query.stdout.trim() : undefined;
};

// The account's entry of the root's passwd file, split at its colons.
const accountIn = (root) =>
    fs
        .readFileSync(path.join(root, 'etc/passwd'), 'utf8')
        .split('\n')
        .map((line) => line.split(':'))
        .find(([name]) => name === 'vyrn');

const modeOf = (file) => fs.lstatSync(file).mode & 0o7777;

describe('the Debian package in a throwaway root', { skip: process.getuid() !== 0 && 'dpkg --root needs root' }, () => {
    let deb;
    let root;
    const at = (relative) => path.join(root, relative);

    before(() => {
        deb = makePackage('deb');
        temporaries.push(path.dirname(deb));
        root = throwawayRoot();
    });

    it('installs the program owned by root and makes the account and its own 0750 directories', () => {
        const installed = dpkgIn(root, '--install', deb);
        assert.equal(installed.status, 0, installed.output);
        assert.equal(packageState(root), 'ii');

        for (const [file, mode] of [
            ['opt/vyrn/vyrn', 0o755],
            ['lib/systemd/system/vyrn.service', 0o644],
            ['usr/lib/sysusers.d/vyrn.conf', 0o644],
        ]) {
            const info = fs.lstatSync(at(file));
            assert.deepEqual([info.mode & 0o7777, info.uid, info.gid], [mode, 0, 0], file);
        }
        assert.equal(fs.readlinkSync(at('opt/vyrn/etc')), '/etc/opt/vyrn');
        assert.equal(fs.readlinkSync(at('opt/vyrn/var')), '/var/opt/vyrn');

        const account = accountIn(root);
        assert.ok(account, 'the account vyrn is in the root\'s passwd');
        const [, , uid, gid, , home, shell] = account;
        assert.ok(Number(uid) > 0 && Number(uid) < 1000, `a system account: ${account.join(':')}`);
        assert.deepEqual([home, shell], ['/var/opt/vyrn', '/usr/sbin/nologin']);
        for (const dir of ['etc/opt/vyrn', 'var/opt/vyrn']) {
            const info = fs.lstatSync(at(dir));
            assert.ok(info.isDirectory(), dir);
            assert.deepEqual([info.mode & 0o7777, info.uid, info.gid], [0o750, Number(uid), Number(gid)], dir);
        }
        assert.equal(
            fs.readlinkSync(at('etc/systemd/system/multi-user.target.wants/vyrn.service')),
            '/lib/systemd/system/vyrn.service',
            'the service is enabled',
        );
    });

    it('keeps the configuration, the database and their directories as they are through an upgrade', () => {
        fs.writeFileSync(at('etc/opt/vyrn/config.json'), '{"Port":"9123"}\n');
        fs.writeFileSync(at('var/opt/vyrn/nxrules.db'), 'the rules');
        fs.chmodSync(at('var/opt/vyrn'), 0o700);
        const uid = fs.statSync(at('var/opt/vyrn')).uid;

        const newer = makePackage('deb', { version: newerVersion() });
        temporaries.push(path.dirname(newer));
        const upgraded = dpkgIn(root, '--install', newer);
        assert.equal(upgraded.status, 0, upgraded.output);

        assert.equal(packageState(root), 'ii');
        assert.equal(fs.readFileSync(at('etc/opt/vyrn/config.json'), 'utf8'), '{"Port":"9123"}\n');
        assert.equal(fs.readFileSync(at('var/opt/vyrn/nxrules.db'), 'utf8'), 'the rules');
        assert.equal(modeOf(at('var/opt/vyrn')), 0o700, 'an administrator\'s mode stays');
        assert.equal(fs.statSync(at('var/opt/vyrn')).uid, uid);
        assert.equal(accountIn(root).length, 7);
        assert.equal(
            fs.readFileSync(at('etc/passwd'), 'utf8').match(/^vyrn:/gm).length,
            1,
            'the account is made once',
        );
    });

    it('keeps the configuration and the database on removal, and the purge removes them', () => {
        const removed = dpkgIn(root, '--remove', 'vyrn');
        assert.equal(removed.status, 0, removed.output);
        assert.equal(packageState(root), 'rc');
        assert.equal(fs.existsSync(at('opt/vyrn')), false, 'the program is gone');
        assert.equal(fs.existsSync(at('lib/systemd/system/vyrn.service')), false, 'the unit is gone');
        assert.equal(fs.readFileSync(at('etc/opt/vyrn/config.json'), 'utf8'), '{"Port":"9123"}\n');
        assert.equal(fs.readFileSync(at('var/opt/vyrn/nxrules.db'), 'utf8'), 'the rules');

        const purged = dpkgIn(root, '--purge', 'vyrn');
        assert.equal(purged.status, 0, purged.output);
        assert.equal(packageState(root), undefined);
        assert.equal(fs.existsSync(at('etc/opt/vyrn')), false, 'the configuration is gone');
        assert.equal(fs.existsSync(at('var/opt/vyrn')), false, 'the database is gone');
        assert.equal(
            fs.existsSync(at('etc/systemd/system/multi-user.target.wants/vyrn.service')),
            false,
            'the service is no longer enabled',
        );
        assert.ok(accountIn(root), 'the account stays');
    });

    it('refuses to go over an installation the program made itself, and changes nothing', () => {
        const other = throwawayRoot();
        fs.mkdirSync(path.join(other, 'opt/vyrn/etc'), { recursive: true });
        fs.writeFileSync(path.join(other, 'opt/vyrn/etc/config.json'), '{"Port":"8080"}\n');

        const refused = dpkgIn(other, '--install', deb);
        assert.notEqual(refused.status, 0, refused.output);
        assert.match(refused.output, /\/opt\/vyrn\/etc is a directory of an installation made with 'vyrn --install'/);
        assert.notEqual(packageState(other), 'ii');
        assert.equal(fs.readFileSync(path.join(other, 'opt/vyrn/etc/config.json'), 'utf8'), '{"Port":"8080"}\n');
        assert.equal(fs.existsSync(path.join(other, 'opt/vyrn/vyrn')), false, 'nothing was unpacked');
    });
});
