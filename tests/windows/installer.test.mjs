// The Windows installer as scripts/package makes it from the Windows build. Its tables first, read
// on Linux: the service registered as the program's own install registers it, the recovery
// actions, the folders' ACLs (wine keeps no ACLs and sets no recovery flag, so these are shown
// here alone) and the upgrade rule. Then under wine: msiexec /i installs quietly into
// Program Files\Vyrn and the service answers on its port; msiexec /i of a newer installer
// upgrades in place and keeps the database; msiexec /x removes the service and the program and
// keeps etc\ and var\.
//
// Wine's installer asks a service to stop but does not wait for it, where Windows Installer waits
// up to 30 s (the ServiceControl entries say so): before an upgrade or an uninstall the test stops
// the service and waits itself, as Windows Installer would, so that the program is not in use when
// the files go.
//
//   VYRN_BUILD_DIR=<Linux build dir> VYRN_WINDOWS_BIN_DIR=<Windows build dir>/bin \
//   VYRN_PACKAGE_TEXTS=<Linux build dir>/packaging/vyrn-package-texts node --test tests/windows/
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { WINE, freePort, until, wineEnv, windowsBinDir } from '../browser/support/system.mjs';
import { makePackage, msiTable, newerVersion, packageText } from '../packaging/support/packages.mjs';
import { answersOn, serviceQuery, winePrefix } from './support/service.mjs';

// scripts/package packs the Windows build these tests run.
process.env.VYRN_WINDOWS_BUILD_DIR ??= path.dirname(windowsBinDir());

const installers = [];
const packed = (version) => {
    const msi = makePackage('msi', { version });
    installers.push(msi);
    return msi;
};
after(() => {
    for (const msi of installers) fs.rmSync(path.dirname(msi), { recursive: true, force: true });
});

// Values of the installer's Property table.
const propertyOf = (msi, name) => msiTable(msi, 'Property').find((row) => row.Property === name)?.Value;
// The row with only these columns.
const pick = (row, ...columns) => Object.fromEntries(columns.map((column) => [column, row[column]]));

describe('the Windows installer', () => {
    let msi;
    const table = (name) => msiTable(msi, name);

    before(() => {
        msi = packed();
    });

    it("is named for the build version and registers the service as the program's own install does", () => {
        assert.equal(path.basename(msi), `vyrn-${packageText('version').replace(/^v/, '')}-x64.msi`);
        assert.equal(propertyOf(msi, 'ProductVersion'), packageText('msi-version'));
        assert.equal(propertyOf(msi, 'ALLUSERS'), '1', 'a per-machine install');
        const columns = ['Name', 'DisplayName', 'ServiceType', 'StartType', 'ErrorControl', 'StartName', 'Arguments'];
        assert.deepEqual(
            table('ServiceInstall').map((row) => pick(row, ...columns)),
            // A process of its own (16), started at boot (2), start errors ignored (0), LocalSystem.
            [
                {
                    Name: 'vyrn',
                    DisplayName: 'Vyrn Server',
                    ServiceType: '16',
                    StartType: '2',
                    ErrorControl: '0',
                    StartName: '',
                    Arguments: '',
                },
            ],
        );
        // Started by the install (1), stopped by the install and the uninstall (2, 32), removed by
        // the uninstall (128), waiting for each.
        assert.deepEqual(
            table('ServiceControl').map((row) => pick(row, 'Name', 'Event', 'Wait')),
            [{ Name: 'vyrn', Event: String(1 + 2 + 32 + 128), Wait: '1' }],
        );

        const directories = Object.fromEntries(table('Directory').map((row) => [row.Directory, row]));
        assert.equal(directories.INSTALLFOLDER.DefaultDir, 'Vyrn');
        assert.equal(directories.INSTALLFOLDER.Directory_Parent, 'ProgramFiles64Folder');
        const files = table('File').map((row) => {
            const folder = directories[table('Component').find((c) => c.Component === row.Component_).Directory_];
            return folder.Directory === 'INSTALLFOLDER' ? row.FileName : `${folder.DefaultDir}/${row.FileName}`;
        });
        const zoneData = fs.readdirSync(path.join(windowsBinDir(), 'tzdata')).map((name) => `tzdata/${name}`);
        assert.deepEqual(files.sort(), ['vyrn.exe', ...zoneData].sort());
    });

    it("sets the recovery actions and the folders' ACLs of the program's own install", () => {
        const actions = Object.fromEntries(table('CustomAction').map((row) => [row.Action, row]));
        assert.equal(actions.FindScExe.Target, '[System64Folder]sc.exe');
        // 50: a program named by a property; 1024 deferred, 2048 as the system, 64 its exit status
        // ignored (a failure to set the actions warns, as the program's own install does).
        const type = String(50 + 1024 + 2048 + 64);
        assert.deepEqual(pick(actions.SetRecoveryActions, 'Type', 'Source', 'Target'), {
            Type: type,
            Source: 'ScExe',
            Target: `failure vyrn ${packageText('sc-failure')}`,
        });
        assert.deepEqual(pick(actions.SetRecoveryOnErrorExit, 'Type', 'Source', 'Target'), {
            Type: type,
            Source: 'ScExe',
            Target: `failureflag vyrn ${packageText('sc-failureflag')}`,
        });
        assert.equal(packageText('sc-failure'), 'reset= 86400 actions= restart/30000/restart/60000/restart/120000');
        const sequence = Object.fromEntries(table('InstallExecuteSequence').map((row) => [row.Action, row]));
        const at = (action) => Number(sequence[action].Sequence);
        assert.ok(at('CostFinalize') < at('FindScExe') && at('FindScExe') < at('InstallInitialize'));
        assert.ok(at('InstallServices') < at('SetRecoveryActions'));
        assert.ok(at('SetRecoveryActions') < at('SetRecoveryOnErrorExit'));
        assert.ok(at('SetRecoveryOnErrorExit') < at('StartServices'), 'set before the service first starts');
        for (const action of ['SetRecoveryActions', 'SetRecoveryOnErrorExit']) {
            assert.equal(sequence[action].Condition, 'NOT REMOVE~="ALL"', `${action} not on an uninstall`);
        }

        const created = table('CreateFolder').map((row) => row.Directory_).sort();
        assert.deepEqual(created, ['EtcFolder', 'INSTALLFOLDER', 'VarFolder']);
        const locks = table('MsiLockPermissionsEx').map((row) =>
            pick(row, 'LockObject', 'Table', 'SDDLText', 'Condition'),
        );
        assert.deepEqual(locks.sort((a, b) => a.LockObject.localeCompare(b.LockObject)), [
            { LockObject: 'EtcFolder', Table: 'CreateFolder', SDDLText: packageText('data-acl'), Condition: '' },
            { LockObject: 'INSTALLFOLDER', Table: 'CreateFolder', SDDLText: packageText('program-acl'), Condition: '' },
            { LockObject: 'VarFolder', Table: 'CreateFolder', SDDLText: packageText('data-acl'), Condition: '' },
        ]);
        assert.equal(packageText('program-acl'), 'D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)');
    });

    it("registers the Event Log source as the program's own install does, with the program", () => {
        // Root 2: HKLM; "#%" an expandable text (REG_EXPAND_SZ), "#" a number (REG_DWORD).
        const values = table('Registry').map((row) => pick(row, 'Root', 'Key', 'Name', 'Value', 'Component_'));
        const key = `${packageText('event-log-key')}\\`;
        assert.deepEqual(values.sort((a, b) => a.Name.localeCompare(b.Name)), [
            {
                Root: '2',
                Key: key,
                Name: 'EventMessageFile',
                Value: `#%${packageText('event-message-file')}`,
                Component_: 'Program',
            },
            { Root: '2', Key: key, Name: 'TypesSupported', Value: '#3', Component_: 'Program' },
        ]);
        assert.equal(packageText('data-acl'), 'D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)');
    });

    it('replaces every installed version up to its own, and refuses to go back to an older one', () => {
        const version = packageText('msi-version');
        const rows = Object.fromEntries(table('Upgrade').map((row) => [row.ActionProperty, row]));
        // 1: the features carry over; 512: up to and including its own version (a rebuild, or the
        // release of a beta of the same three numbers).
        assert.deepEqual(pick(rows.WIX_UPGRADE_DETECTED, 'VersionMin', 'VersionMax', 'Attributes'), {
            VersionMin: '',
            VersionMax: version,
            Attributes: String(1 + 512),
        });
        // 2: only detected, which the launch condition refuses.
        assert.deepEqual(pick(rows.WIX_DOWNGRADE_DETECTED, 'VersionMin', 'Attributes'), {
            VersionMin: version,
            Attributes: '2',
        });
        assert.ok(table('LaunchCondition').some((row) => row.Condition === 'NOT WIX_DOWNGRADE_DETECTED'));
        const sequence = Object.fromEntries(
            table('InstallExecuteSequence').map((row) => [row.Action, Number(row.Sequence)]),
        );
        assert.ok(
            sequence.InstallValidate < sequence.RemoveExistingProducts &&
                sequence.RemoveExistingProducts < sequence.InstallInitialize,
            `the installed version goes first, whole: ${JSON.stringify(sequence)}`,
        );
    });
});

// One wine command; its exit status and output.
const wine = (...args) => {
    const run = spawnSync(WINE, args, { env: wineEnv(), encoding: 'utf8', timeout: 240000 });
    return { status: run.status, output: `${run.stdout}${run.stderr}` };
};
const windowsName = (file) => `Z:${file.replace(/\//g, '\\')}`;
// Whether the installer database of `msi` is registered as installed.
const isInstalled = (msi) =>
    wine(
        'reg',
        'query',
        `HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${propertyOf(msi, 'ProductCode')}`,
    ).status === 0;

describe('the Windows installer under wine', () => {
    let msi;
    let newer;
    let port;
    let folder;
    const at = (relative) => path.join(folder, relative);

    // Stops the service and waits until it has, as Windows Installer's StopServices does.
    const stopTheService = async () => {
        wine('sc', 'stop', 'vyrn');
        await until('the service to stop', () => serviceQuery().state === '1', 40000);
    };
    const sqlite = (...args) => spawnSync('sqlite3', [at('var/nxrules.db'), ...args], { encoding: 'utf8' });

    before(async () => {
        msi = packed();
        newer = packed(newerVersion());
        folder = path.join(winePrefix(), 'drive_c', 'Program Files', 'Vyrn');
        assert.equal(serviceQuery().state, undefined, 'no service vyrn is registered in the wine prefix');
        fs.rmSync(folder, { recursive: true, force: true });
        // The port an administrator chose: a config.json that is there stays as it is.
        port = await freePort();
        fs.mkdirSync(at('etc'), { recursive: true });
        fs.writeFileSync(at('etc/config.json'), JSON.stringify({ Port: String(port) }));
    });

    after(() => {
        // A service left registered would start with every later wine process.
        for (const installed of [newer, msi]) {
            if (installed && isInstalled(installed)) {
                wine('sc', 'stop', 'vyrn');
                wine('msiexec', '/x', windowsName(installed), '/qn');
            }
        }
        if (folder) fs.rmSync(folder, { recursive: true, force: true });
    });

    it('installs quietly into Program Files\\Vyrn, and the service answers on its port', async () => {
        const log = path.join(path.dirname(msi), 'install.log');
        const installed = wine('msiexec', '/i', windowsName(msi), '/qn', '/l*v', windowsName(log));
        assert.equal(installed.status, 0, installed.output);
        assert.ok(isInstalled(msi));
        assert.ok(fs.existsSync(at('vyrn.exe')));
        assert.ok(fs.existsSync(at('tzdata/version')), 'the zone data beside the program');
        assert.equal(serviceQuery().state, '4', 'the install started the service');
        await until('the service to answer on its port', () => answersOn(port), 60000);
        assert.ok(fs.existsSync(at('var/nxrules.db')), 'the service made its database in var\\');

        const registration = wine('reg', 'query', 'HKLM\\System\\CurrentControlSet\\Services\\vyrn').output;
        assert.match(registration, /DisplayName\s+REG_SZ\s+Vyrn Server/);
        assert.match(registration, /ImagePath\s+REG_SZ\s+"?C:\\Program Files\\Vyrn\\vyrn\.exe"?/);
        assert.match(registration, /Start\s+REG_DWORD\s+0x2/);
        assert.match(registration, /ObjectName\s+REG_SZ\s+LocalSystem/);
        const source = wine('reg', 'query', `HKLM\\${packageText('event-log-key')}`);
        assert.equal(source.status, 0, source.output);
        assert.match(source.output, /EventMessageFile\s+REG_EXPAND_SZ\s+%SystemRoot%\\System32\\EventCreate\.exe/);
        assert.match(source.output, /TypesSupported\s+REG_DWORD\s+0x3/);
        // sc.exe ran between the registration and the start (wine takes the actions, refuses the
        // flag; the exit status is not looked at).
        assert.match(fs.readFileSync(log, 'utf8'), /Action ended [^:]*:\d+:\d+: SetRecoveryActions\. Return value 1\./);
    });

    it('upgrades in place with a newer installer, keeping the configuration and the database', async () => {
        await stopTheService();
        const marked = sqlite("INSERT INTO settings(key, value) VALUES('installer-test', 'kept');");
        assert.equal(marked.status, 0, marked.stderr);
        const config = fs.readFileSync(at('etc/config.json'), 'utf8');

        const upgraded = wine('msiexec', '/i', windowsName(newer), '/qn');
        assert.equal(upgraded.status, 0, upgraded.output);

        assert.ok(isInstalled(newer), 'the newer version is installed');
        assert.equal(isInstalled(msi), false, 'the older one is gone');
        assert.equal(serviceQuery().state, '4', 'the upgrade started the service');
        await until('the upgraded service to answer on its port', () => answersOn(port), 60000);
        assert.equal(sqlite("SELECT value FROM settings WHERE key = 'installer-test';").stdout.trim(), 'kept');
        assert.equal(fs.readFileSync(at('etc/config.json'), 'utf8'), config);
    });

    it('uninstalls with msiexec /x: the service and the program go, etc\\ and var\\ stay', async () => {
        await stopTheService();
        const removed = wine('msiexec', '/x', windowsName(newer), '/qn');
        assert.equal(removed.status, 0, removed.output);

        assert.equal(isInstalled(newer), false);
        assert.equal(serviceQuery().state, undefined, 'the service is no longer registered');
        assert.notEqual(wine('reg', 'query', `HKLM\\${packageText('event-log-key')}`).status, 0, 'the source is gone');
        assert.equal(fs.existsSync(at('vyrn.exe')), false, 'the program is gone');
        assert.equal(fs.existsSync(at('tzdata')), false, 'the zone data is gone');
        assert.ok(fs.existsSync(at('etc/config.json')), 'the configuration stays');
        assert.equal(sqlite("SELECT value FROM settings WHERE key = 'installer-test';").stdout.trim(), 'kept');
        assert.equal(await answersOn(port), false);
    });
});
