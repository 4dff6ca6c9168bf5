// vyrn.exe as a service of wine's service manager, through its own command line: install into a
// fresh directory, start, the page answers, the log file, stop, uninstall, with the messages an
// administrator reads; then installs beside the administrator's own files, which every removal
// leaves. (Wine accepts the recovery actions without keeping them, and restarts nothing: the
// restart after a failure cannot be seen here. Its Event Log keeps no events, but has the
// registry, where the install registers the source.)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { WINE, freePort, until, wineEnv, windowsBinDir } from '../browser/support/system.mjs';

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

describe('vyrn.exe as a service under wine', () => {
    let download;
    let installDir;
    let port;
    let installed = false;

    const vyrn = (...args) => vyrnIn(download, ...args);

    const answers = async () => {
        try {
            const response = await fetch(`http://127.0.0.1:${port}/about.html`, { signal: AbortSignal.timeout(2000) });
            await response.text();
            return response.status === 200;
        } catch {
            return false;
        }
    };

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
