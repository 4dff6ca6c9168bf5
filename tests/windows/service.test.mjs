// vyrn.exe as a service of wine's service manager, through its own command line: install into a
// fresh directory, start, the page answers, stop, uninstall, with the messages an administrator
// reads; then installs beside the administrator's own files, which every removal leaves. (Wine
// accepts the recovery actions without keeping them, and restarts nothing: the restart after a
// failure cannot be seen here.)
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
    });

    it('starts on -s, and the page answers', async () => {
        assert.equal(await answers(), false, 'the install leaves the service stopped');
        const run = vyrn('-s');
        assert.equal(run.status, 0, run.output);
        assert.match(run.output, /Service started successfully\./);
        await until('the service to answer on its port', answers, 60000);
        assert.ok(fs.existsSync(path.join(installDir, 'var', 'nxrules.db')), 'the service made its database');
    });

    it('stops on -t, and the port is closed', async () => {
        const run = vyrn('-t');
        assert.equal(run.status, 0, run.output);
        assert.match(run.output, /Service stopped successfully\./);
        assert.equal(await answers(), false);
    });

    it('uninstalls on -u, keeping the configuration and the database', () => {
        const run = vyrn('-u');
        assert.equal(run.status, 0, run.output);
        installed = false;
        assert.match(run.output, /Service uninstalled successfully\./);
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
