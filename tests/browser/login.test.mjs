// Logging in and out in a real browser: the session cookie as the browser keeps it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
    SESSION_COOKIE,
    VIEWER,
    launchBrowser,
    logIn,
    sessionCookie,
    startSystem,
    withCheckedPage,
} from './support/system.mjs';

const DAY_SECONDS = 24 * 60 * 60;

describe('login and logout', { timeout: 120000 }, () => {
    let system;
    let browser;

    before(async () => {
        system = await startSystem('login');
        browser = await launchBrowser();
    });

    after(async () => {
        await browser?.close();
        await system?.stop();
    });

    // Runs a test body on a fresh page; afterwards nothing may have left the machine or thrown.
    const withPage = (body) => withCheckedPage(browser, system, body);

    const navLink = (page, href) => page.locator(`nav a[href="${href}"]`);

    async function expectLoggedIn(page) {
        await page.getByText('Logged In', { exact: true }).waitFor({ state: 'visible' });
        await page.getByText('Welcome Back!', { exact: true }).waitFor({ state: 'visible' });
        assert.equal(await page.locator('form#loginForm, form[name="loginForm"]').count(), 0, 'no login form');
        assert.equal((await navLink(page, '/login.html?logout').innerText()).trim(), 'Logout');
        assert.equal(await navLink(page, '/login.html?login').count(), 0);
    }

    async function expectLoginForm(page) {
        assert.match(page.url(), /\/login\.html$/);
        const form = page.locator('form#loginForm, form[name="loginForm"]');
        await form.waitFor({ state: 'visible' });
        await form.locator('[name="username"]').waitFor({ state: 'visible' });
        await form.locator('input[type="password"][name="password"]').waitFor({ state: 'visible' });
        assert.equal(await page.getByText('Logged In', { exact: true }).count(), 0);
        assert.equal((await navLink(page, '/login.html?login').innerText()).trim(), 'Login');
        assert.equal(await navLink(page, '/login.html?logout').count(), 0);
    }

    it('an administrator logs in, sees "Logged In" and holds the session cookie for 24 hours', async () => {
        await withPage(async (page, context) => {
            const before = Math.floor(Date.now() / 1000);
            const posted = await logIn(page, system, system.sim.adminName, system.sim.adminPassword);
            const after = Math.ceil(Date.now() / 1000);
            assert.equal(posted.status(), 302);
            assert.equal(await posted.headerValue('location'), '/login.html');

            await expectLoggedIn(page);
            const cookie = await sessionCookie(context);
            assert.ok(cookie, `no ${SESSION_COOKIE} cookie: ${JSON.stringify(await context.cookies())}`);
            assert.ok(
                cookie.value.startsWith(`vms-${system.sim.serverIdHex}-`),
                `the cookie holds the VMS session token: ${cookie.value}`,
            );
            assert.equal(cookie.domain, '127.0.0.1');
            assert.equal(cookie.path, '/');
            assert.equal(cookie.httpOnly, true);
            assert.equal(cookie.secure, false);
            // Expires has a resolution of one second.
            assert.ok(
                cookie.expires >= before + DAY_SECONDS - 2 && cookie.expires <= after + DAY_SECONDS + 2,
                `expires ${new Date(cookie.expires * 1000).toISOString()}, logged in at ${new Date(before * 1000).toISOString()}`,
            );
            const hidden = await page.evaluate(() => document.cookie);
            assert.ok(!hidden.includes(SESSION_COOKIE), 'scripts cannot read the cookie');

            // The session holds on the next page too.
            await page.goto(system.url('/index.html'));
            assert.equal((await navLink(page, '/login.html?logout').innerText()).trim(), 'Logout');
            await page.goto(system.url('/login.html?login'));
            await expectLoggedIn(page);
        });
    });

    it('a user who is not an administrator sees the login form again and keeps no cookie', async () => {
        await withPage(async (page, context) => {
            const posted = await logIn(page, system, VIEWER.name, VIEWER.password);
            // The VMS accepts the login itself, so the answer sets the cookie ...
            assert.equal(posted.status(), 302);
            assert.match((await posted.headerValue('set-cookie')) ?? '', new RegExp(`${SESSION_COOKIE}=vms-`));
            // ... and the login page expires it again.
            await expectLoginForm(page);
            assert.equal(await sessionCookie(context), undefined, 'the cookie is gone');
        });
    });

    it('a wrong password shows the login form again and ends the session the browser held', async () => {
        await withPage(async (page, context) => {
            // A second tab shows the form while the first one logs in.
            const other = await context.newPage();
            await other.goto(system.url('/login.html'));
            await logIn(page, system, system.sim.adminName, system.sim.adminPassword);
            await expectLoggedIn(page);
            assert.ok(await sessionCookie(context));

            const form = other.locator('form#loginForm, form[name="loginForm"]');
            await form.locator('[name="username"]').fill(system.sim.adminName);
            await form.locator('[name="password"]').fill(`${system.sim.adminPassword}-wrong`);
            const [posted] = await Promise.all([
                other.waitForResponse((response) => response.request().method() === 'POST'),
                other.waitForEvent('load'),
                form.locator('button[type="submit"]', { hasText: /^\s*Login\s*$/ }).click(),
            ]);
            assert.equal(posted.status(), 302);
            assert.match((await posted.headerValue('set-cookie')) ?? '', new RegExp(`^${SESSION_COOKIE}=;`));
            await expectLoginForm(other);
            assert.equal(await sessionCookie(context), undefined, 'the cookie is gone');

            await page.reload();
            await expectLoginForm(page);
        });
    });

    it('logging out returns to the start page without the cookie and ends the session in the VMS', async () => {
        await withPage(async (page, context) => {
            await logIn(page, system, system.sim.adminName, system.sim.adminPassword);
            await expectLoggedIn(page);
            const cookie = await sessionCookie(context);
            assert.ok(cookie);

            await system.control('DELETE', '/control/requests');
            await Promise.all([page.waitForURL(/\/index\.html$/), navLink(page, '/login.html?logout').click()]);
            await page.locator('.accordion').getByText('Product Overview').first().waitFor({ state: 'visible' });
            assert.equal(await sessionCookie(context), undefined, 'the cookie is gone');
            assert.equal((await navLink(page, '/login.html?login').innerText()).trim(), 'Login');
            const ended = (await system.control('GET', '/control/requests')).filter(
                (r) => r.method === 'DELETE' && r.target.endsWith(`/login/sessions/${cookie.value}`),
            );
            assert.equal(ended.length, 1, 'the VMS was asked to end the session');

            // A copy of the old cookie opens nothing any more.
            await context.addCookies([cookie]);
            for (const target of ['/passwords.html', '/profiles.html', '/timers.html', '/status.html']) {
                await page.goto(system.url(target));
                assert.equal(await navLink(page, '/login.html?logout').count(), 0, target);
                assert.equal((await navLink(page, '/login.html?login').innerText()).trim(), 'Login', target);
            }
            await context.clearCookies();

            // The login page asks for credentials again, the user name first.
            await page.goto(system.url('/login.html'));
            await expectLoginForm(page);
            await page.waitForFunction(() => document.activeElement?.getAttribute('name') === 'username');
        });
    });
});
