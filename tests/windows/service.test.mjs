// vyrn.exe as a service of wine's service manager, through its own command line: install into a
// fresh directory, start, the page answers, the log file, stop, uninstall, with the messages an
// administrator reads; then installs beside the administrator's own files, which every removal
// leaves; installs on drive letters of their own (C:\, another drive), where only a drive's root
// and the system's folders are refused; and a stop that takes longer than a few seconds. (Wine
// refuses the recovery actions' flag for error exits, keeps no ACLs and restarts nothing: the
// restart after a failure and the folders' ACLs are shown by the unit tests alone. Its Event Log
// keeps no events, but has the registry, where the install registers the source.)
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
    WINE,
    freePort,
    seedVmsPort,
    startSimulatorAlone,
    until,
    wineEnv,
    windowsBinDir,
} from '../browser/support/system.mjs';
import { answersOn, serviceQuery, winePrefix } from './support/service.mjs';

// The folder as the Windows program names it: wine's drive Z: is the root of the file system.
const windowsPath = (dir) => `Z:${dir.replace(/\//g, '\\')}`;

// A fresh folder holding the program and its zone data, as unpacked from the download.
const downloaded = () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vyrn-download-'));
    fs.copyFileSync(path.join(windowsBinDir(), 'vyrn.exe'), path.join(dir, 'vyrn.exe'));
    fs.cpSync(path.join(windowsBinDir(), 'tzdata'), path.join(dir, 'tzdata'), { recursive: true });
    return dir;
};

// The Event Log source's key in wine's registry: its values, or null when it is not there.
const EVENT_SOURCE_KEY = 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Vyrn';
const eventSource = () => {
    const run = spawnSync(WINE, ['reg', 'query', EVENT_SOURCE_KEY], { env: wineEnv(), encoding: 'utf8', timeout: 60000 });
    return run.status === 0 ? run.stdout : null;
};

// The log files in `dir` (var\log), the live one first, then vyrn.1.log and on, as [name, text].
const logFiles = (dir) => {
    const logDir = path.join(dir, 'var', 'log');
    const names = fs.existsSync(logDir) ? fs.readdirSync(logDir) : [];
    const order = (name) => (name === 'vyrn.log' ? 0 : Number(/^vyrn\.(\d+)\.log$/.exec(name)?.[1] ?? 99));
    return names.sort((a, b) => order(a) - order(b)).map((name) => [name, fs.readFileSync(path.join(logDir, name), 'utf8')]);
};

// One command of the command line of the program in `dir`; its output and exit status.
const vyrnIn = (dir, ...args) => {
    const run = spawnSync(WINE, [path.join(dir, 'vyrn.exe'), ...args], {
        env: wineEnv(),
        encoding: 'utf8',
        timeout: 120000,
    });
    return { status: run.status, output: `${run.stdout}${run.stderr}` };
};

// The same, without blocking the test's own event loop (a request of the test may be under way).
const vyrnInLater = (dir, ...args) =>
    new Promise((resolve) => {
        const child = spawn(WINE, [path.join(dir, 'vyrn.exe'), ...args], { env: wineEnv() });
        let output = '';
        child.stdout.on('data', (data) => (output += data));
        child.stderr.on('data', (data) => (output += data));
        const timer = setTimeout(() => child.kill(), 120000);
        child.on('close', (status) => {
            clearTimeout(timer);
            resolve({ status, output });
        });
    });

describe('vyrn.exe as a service under wine', () => {
    let download;
    let installDir;
    let port;
    let installed = false;

    const vyrn = (...args) => vyrnIn(download, ...args);

    const answers = () => answersOn(port);

    before(async () => {
        download = downloaded();
        installDir = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vyrn-service-')), 'Vyrn Überwachung');
        port = await freePort();
    });

    after(() => {
        // A service left registered would start with every later wine process.
        if (installed) vyrn('-u', '--purge');
        fs.rmSync(download, { recursive: true, force: true });
        fs.rmSync(path.dirname(installDir), { recursive: true, force: true });
    });

    it('installs into the directory given, stopped, with the port in a new config.json', () => {
        const run = vyrn('-i', '-d', windowsPath(installDir), '-p', String(port));
        installed = run.status === 0;
        assert.equal(run.status, 0, run.output);
        assert.match(run.output, /Service installation completed\. The service will start automatically on system boot\./);
        assert.match(run.output, /To start the service immediately, run: vyrn -s/);
        assert.ok(fs.existsSync(path.join(installDir, 'vyrn.exe')), 'the program is copied');
        assert.ok(fs.existsSync(path.join(installDir, 'tzdata', 'version')), 'the zone data goes with it');
        assert.deepEqual(JSON.parse(fs.readFileSync(path.join(installDir, 'etc', 'config.json'), 'utf8')), {
            Port: String(port),
        });
        assert.ok(fs.statSync(path.join(installDir, 'var')).isDirectory());
        const source = eventSource();
        assert.ok(source, 'the Event Log source is registered');
        assert.match(source, /EventMessageFile\s+REG_EXPAND_SZ\s+%SystemRoot%\\System32\\EventCreate\.exe/);
    });

    it('starts on -s, the page answers, and its start-up records are in var\\log\\vyrn.log', async () => {
        assert.equal(await answers(), false, 'the install leaves the service stopped');
        const run = vyrn('-s');
        assert.equal(run.status, 0, run.output);
        assert.match(run.output, /Service started successfully\./);
        await until('the service to answer on its port', answers, 60000);
        assert.ok(fs.existsSync(path.join(installDir, 'var', 'nxrules.db')), 'the service made its database');
        const [[name, text]] = logFiles(installDir);
        assert.equal(name, 'vyrn.log');
        assert.match(text, /^time=\S+ level=INFO msg="Vyrn version" version=v\S+$/m);
        assert.match(text, new RegExp(`^time=\\S+ level=INFO msg="Server starting" address=http://127\\.0\\.0\\.1:${port}$`, 'm'));
    });

    it('stops on -t, and the port is closed', async () => {
        const run = vyrn('-t');
        assert.equal(run.status, 0, run.output);
        assert.match(run.output, /Service stopped successfully\./);
        assert.equal(await answers(), false);
    });

    it('rotates its log file at the bound of the setting LogFileMaxBytes', async () => {
        const database = path.join(installDir, 'var', 'nxrules.db');
        const seeded = spawnSync('sqlite3', [
            database,
            "INSERT INTO settings(key, value) VALUES('LogFileMaxBytes', '2048') " +
                'ON CONFLICT(key) DO UPDATE SET value = excluded.value;',
        ], { encoding: 'utf8' });
        assert.equal(seeded.status, 0, seeded.stderr);
        const run = vyrn('-s');
        assert.equal(run.status, 0, run.output);
        await until('the service to answer on its port', answers, 60000);
        // Each visit of the login page without a login is one record.
        const visits = 40;
        for (let i = 0; i < visits; ++i) await (await fetch(`http://127.0.0.1:${port}/login.html`)).text();
        const stopped = vyrn('-t');
        assert.equal(stopped.status, 0, stopped.output);

        const files = logFiles(installDir);
        assert.deepEqual(
            files.map(([name]) => name),
            ['vyrn.log', ...files.slice(1).map((_, n) => `vyrn.${n + 1}.log`)],
        );
        assert.ok(files.length >= 3 && files.length <= 6, files.map(([name]) => name).join(' '));
        let notAuthenticated = 0;
        for (const [name, text] of files) {
            assert.ok(Buffer.byteLength(text) <= 2048, `${name} holds ${Buffer.byteLength(text)} bytes`);
            for (const line of text.split('\n').slice(0, -1)) {
                assert.match(line, /^time=\S+ level=(DEBUG|INFO|WARN|ERROR) msg=/, `${name}: ${line}`);
                if (/msg="User is not authenticated" remote=127\.0\.0\.1:\d+$/.test(line)) notAuthenticated += 1;
            }
        }
        assert.equal(notAuthenticated, visits, 'every record is in one of the files, whole');
    });

    it('uninstalls on -u, keeping the configuration and the database', () => {
        const run = vyrn('-u');
        assert.equal(run.status, 0, run.output);
        installed = false;
        assert.match(run.output, /Service uninstalled successfully\./);
        assert.equal(eventSource(), null, 'the Event Log source is removed');
        assert.ok(fs.existsSync(path.join(installDir, 'var', 'log', 'vyrn.log')), 'the log is kept with the data');
        assert.equal(fs.existsSync(path.join(installDir, 'vyrn.exe')), false, 'the program is gone');
        assert.ok(fs.existsSync(path.join(installDir, 'etc', 'config.json')), 'config.json is kept');
        assert.ok(fs.existsSync(path.join(installDir, 'var', 'nxrules.db')), 'the database is kept');
    });

    it('finds no service to uninstall a second time', () => {
        const run = vyrn('-u');
        assert.equal(run.status, 1, run.output);
        assert.match(run.output, /service vyrn does not exist: /);
    });
});

// An install into a folder that already held the administrator's files, then into another one,
// then an uninstall with --purge: every file the installer did not place stays where it was.
describe('vyrn.exe installs beside files of its own folder', () => {
    let download;
    let parent;
    let populated;
    let fresh;
    let port;
    let installed = false;

    const vyrn = (...args) => vyrnIn(download, ...args);

    // Every file and folder under dir, relative with '/', sorted; [] when dir is gone.
    const filesUnder = (dir) =>
        fs.existsSync(dir)
            ? fs
                  .readdirSync(dir, { recursive: true })
                  .map((name) => name.split(path.sep).join('/'))
                  .sort()
            : [];

    before(async () => {
        download = downloaded();
        parent = fs.mkdtempSync(path.join(os.tmpdir(), 'vyrn-service-'));
        populated = path.join(parent, 'Tools');
        fresh = path.join(parent, 'Vyrn');
        fs.mkdirSync(path.join(populated, 'scripts'), { recursive: true });
        fs.writeFileSync(path.join(populated, 'notes.txt'), 'mine');
        fs.writeFileSync(path.join(populated, 'scripts', 'run.cmd'), '@echo off');
        port = await freePort();
    });

    after(() => {
        if (installed) vyrn('-u', '--purge');
        fs.rmSync(download, { recursive: true, force: true });
        fs.rmSync(parent, { recursive: true, force: true });
    });

    it('installs into the folder, then into another, and the first keeps its own files', () => {
        const first = vyrn('-i', '-d', windowsPath(populated), '-p', String(port));
        installed = first.status === 0;
        assert.equal(first.status, 0, first.output);
        assert.ok(fs.existsSync(path.join(populated, 'vyrn.exe')), 'the program is copied');

        const second = vyrn('-i', '-d', windowsPath(fresh), '-p', String(port));
        assert.equal(second.status, 0, second.output);
        assert.ok(fs.existsSync(path.join(fresh, 'vyrn.exe')), 'the program is copied');
        assert.deepEqual(filesUnder(populated), [
            '.vyrn-installed',
            'etc',
            'etc/config.json',
            'notes.txt',
            'scripts',
            'scripts/run.cmd',
            'var',
        ]);
        assert.equal(fs.readFileSync(path.join(populated, 'notes.txt'), 'utf8'), 'mine');
    });

    it('uninstalls with --purge: the folder it made goes, the other keeps its own files', () => {
        const run = vyrn('-u', '--purge');
        assert.equal(run.status, 0, run.output);
        installed = false;
        assert.match(run.output, /Service uninstalled successfully\./);
        assert.equal(fs.existsSync(fresh), false, 'the folder the installer made is gone');
        assert.ok(fs.existsSync(path.join(populated, 'scripts', 'run.cmd')));
        assert.equal(fs.readFileSync(path.join(populated, 'notes.txt'), 'utf8'), 'mine');
    });
});

// An install as administrators type it: onto C:\ and onto a drive of its own (a drive letter this
// test maps to a folder, as wine maps C: to drive_c), never onto a drive's root or the system's
// folders.
describe('vyrn.exe installs on drive letters of their own', () => {
    let download;
    let port;
    let letter;
    let driveFolder;
    let onC;
    let onCFolder;
    let installed = false;

    const vyrn = (...args) => vyrnIn(download, ...args);

    before(async () => {
        download = downloaded();
        port = await freePort();
        const devices = path.join(winePrefix(), 'dosdevices');
        letter = 'defghijklmnopqrstuvwxy'.split('').find((l) => !fs.existsSync(path.join(devices, `${l}:`)));
        assert.ok(letter, 'a free drive letter');
        driveFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'vyrn-drive-'));
        fs.symlinkSync(driveFolder, path.join(devices, `${letter}:`));
        const name = path.basename(fs.mkdtempSync(path.join(os.tmpdir(), 'VyrnOnC-')));
        fs.rmSync(path.join(os.tmpdir(), name), { recursive: true, force: true });
        onC = `C:\\${name}`;
        onCFolder = path.join(winePrefix(), 'drive_c', name);
    });

    after(() => {
        if (installed) vyrn('-u', '--purge');
        fs.rmSync(path.join(winePrefix(), 'dosdevices', `${letter}:`), { force: true });
        fs.rmSync(driveFolder, { recursive: true, force: true });
        fs.rmSync(onCFolder, { recursive: true, force: true });
        fs.rmSync(download, { recursive: true, force: true });
    });

    it("refuses a drive's root and the system's folders, and changes nothing", () => {
        const drive = `${letter.toUpperCase()}:`;
        for (const [dir, reason] of [
            ['C:\\', 'it is the root of a drive'],
            [`${drive}\\`, 'it is the root of a drive'],
            ['C:\\windows', 'it is the Windows folder'],
            ['C:\\windows\\system32', 'it is a system folder'],
            ['C:\\users', 'it is the profiles folder'],
        ]) {
            const run = vyrn('-i', '-d', dir, '-p', String(port));
            assert.equal(run.status, 1, run.output);
            // The log quotes the error, its backslashes doubled.
            const logged = `refusing to install into ${dir.replace(/\\/g, '\\\\')}: ${reason}`;
            assert.ok(run.output.includes(logged), run.output);
        }
        assert.deepEqual(fs.readdirSync(driveFolder), [], 'nothing made on the drive');
        assert.equal(fs.existsSync(path.join(winePrefix(), 'drive_c', 'vyrn.exe')), false);
        assert.equal(fs.existsSync(path.join(winePrefix(), 'drive_c', 'windows', 'vyrn.exe')), false);
        assert.match(vyrn('-u').output, /service vyrn does not exist: /);
    });

    it('installs into a folder on C:, then on another drive, which takes the first away', () => {
        const first = vyrn('-i', '-d', onC, '-p', String(port));
        installed = first.status === 0;
        assert.equal(first.status, 0, first.output);
        assert.ok(fs.existsSync(path.join(onCFolder, 'vyrn.exe')), 'the program is on C:');
        assert.ok(fs.existsSync(path.join(onCFolder, 'etc', 'config.json')));

        const second = vyrn('-i', '-d', `${letter.toUpperCase()}:\\Vyrn`, '-p', String(port));
        assert.equal(second.status, 0, second.output);
        assert.ok(fs.existsSync(path.join(driveFolder, 'Vyrn', 'vyrn.exe')), 'the program is on the other drive');
        assert.ok(fs.existsSync(path.join(driveFolder, 'Vyrn', 'tzdata', 'version')));
        assert.deepEqual(JSON.parse(fs.readFileSync(path.join(driveFolder, 'Vyrn', 'etc', 'config.json'), 'utf8')), {
            Port: String(port),
        });
        assert.equal(fs.existsSync(path.join(onCFolder, 'vyrn.exe')), false, 'the first program is gone');
    });

    it('uninstalls with --purge from the other drive, leaving the drive itself', () => {
        const run = vyrn('-u', '--purge');
        assert.equal(run.status, 0, run.output);
        installed = false;
        assert.deepEqual(fs.readdirSync(driveFolder), []);
    });
});

// The service against the simulated VMS: a restore refuses a backup name that leads out of the
// backup folder; the service's stop waits for the requests under way, here one whose VMS answers
// only after 8 s: -t waits for the whole stop (the service's own bound is 30 s), where a wait of
// 3 s gave up and reported a failure. The clean stop is reported without an error code.
describe('vyrn.exe as a service stops however long its shutdown takes', () => {
    let download;
    let installDir;
    let port;
    let sim;
    let installed = false;
    const placedOutside = [];

    const vyrn = (...args) => vyrnIn(download, ...args);
    const answers = () => answersOn(port);

    before(async () => {
        download = downloaded();
        installDir = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vyrn-service-')), 'Vyrn');
        port = await freePort();
        sim = await startSimulatorAlone('windows-service-stop');
    });

    after(async () => {
        await sim?.control('POST', '/control/faults', { delayMs: 0 }).catch(() => {});
        if (installed) vyrn('-u', '--purge');
        await sim?.stop();
        for (const file of placedOutside) fs.rmSync(file, { force: true });
        fs.rmSync(download, { recursive: true, force: true });
        fs.rmSync(path.dirname(installDir), { recursive: true, force: true });
    });

    it('installs and starts against the simulated VMS', async () => {
        const run = vyrn('-i', '-d', windowsPath(installDir), '-p', String(port));
        installed = run.status === 0;
        assert.equal(run.status, 0, run.output);
        fs.writeFileSync(
            path.join(installDir, 'etc', 'config.json'),
            JSON.stringify({ Username: sim.adminName, Password: sim.adminPassword, Port: String(port) }),
        );
        seedVmsPort(path.join(installDir, 'var', 'nxrules.db'), sim.port);
        const started = vyrn('-s');
        assert.equal(started.status, 0, started.output);
        await until('the service to answer on its port', answers, 60000);
    });

    // "C:x.db" is x.db in the current folder of drive C: on Windows: joined onto the backup folder
    // it leaves it. A good backup placed wherever that may be is not restored.
    it('refuses to restore a backup name that leads out of the backup folder', async () => {
        const login = await fetch(`http://127.0.0.1:${port}/login.html`, {
            method: 'POST',
            headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
            body: new URLSearchParams({ username: sim.adminName, password: sim.adminPassword }).toString(),
            redirect: 'manual',
        });
        await login.text();
        const cookie = (login.headers.get('set-cookie') ?? '').split(';')[0];
        assert.match(cookie, /^vyrn-runtime-guid=./, `logged in: ${login.status}`);
        const status = (fields) =>
            fetch(`http://127.0.0.1:${port}/status.html`, {
                method: 'POST',
                headers: { Cookie: cookie, 'Content-Type': 'application/x-www-form-urlencoded' },
                body: new URLSearchParams(fields).toString(),
                redirect: 'manual',
            }).then((response) => response.text());

        await status({ backup: '1' });
        const backupDir = path.join(installDir, 'var', 'backup');
        const [backup] = fs.readdirSync(backupDir);
        assert.match(backup ?? '', /^nxrules_backup_.*\.db$/);
        const driveC = path.join(winePrefix(), 'drive_c');
        for (const folder of [driveC, path.join(driveC, 'windows'), path.join(driveC, 'windows', 'system32')]) {
            const outside = path.join(folder, 'x.db');
            fs.copyFileSync(path.join(backupDir, backup), outside);
            placedOutside.push(outside);
        }

        const page = await status({ restore_action: '1', restore: 'C:x.db' });

        assert.match(page, /Failed to restore database: backup file not found: /);
        assert.deepEqual(fs.readdirSync(backupDir), [backup], 'no pre-restore copy: nothing was restored');
    });

    it('-t waits while a request under way holds the stop for seconds', async () => {
        await sim.control('DELETE', '/control/requests');
        await sim.control('POST', '/control/faults', { delayMs: 8000 });
        const login = fetch(`http://127.0.0.1:${port}/login.html`, {
            method: 'POST',
            headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
            body: new URLSearchParams({ username: sim.adminName, password: sim.adminPassword }).toString(),
            redirect: 'manual',
        }).then(
            async (response) => ({ status: response.status, body: await response.text() }),
            (error) => ({ error }),
        );
        await until(
            'the login to reach the VMS',
            async () => (await sim.control('GET', '/control/requests')).some((r) => r.target.includes('login')),
            20000,
        );

        const startedAt = Date.now();
        const stopped = await vyrnInLater(download, '-t');
        const took = Date.now() - startedAt;

        assert.equal(stopped.status, 0, stopped.output);
        assert.match(stopped.output, /Waiting for service to stop\.\.\./);
        assert.match(stopped.output, /Service stopped successfully\./);
        assert.ok(took > 3000, `the stop took ${took} ms: more than the 3 s that used to be waited`);
        const answer = await login;
        assert.equal(answer.error, undefined, 'the request under way was answered before the service stopped');
        assert.equal(await answers(), false);
        assert.deepEqual(serviceQuery(), { state: '1', exitCode: '0', serviceExitCode: '0' });
    });
});
