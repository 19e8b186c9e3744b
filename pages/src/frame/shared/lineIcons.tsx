// Line icons of the window frame, the rail and the dock chrome, drawn in the current text colour.
import { icon as lineIcon, type IconProps, type LineIcon } from "./icons";

export type { LineIcon };
export type LineIconProps = IconProps;

export const SpeechBubbleIcon = lineIcon("speech-bubble", <path d="M21 12a8 8 0 0 1-11.6 7.1L4 20l1-4.6A8 8 0 1 1 21 12z" />);

export const EyeIcon = lineIcon("eye", (
  <>
    <path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z" />
    <circle cx="12" cy="12" r="3" />
  </>
));

export const SignpostIcon = lineIcon("signpost", (
  <>
    <path d="M12 3v18M8 21h8" />
    <path d="M5 6h12l2.5 2.5L17 11H5z" />
  </>
));

export const CircleIcon = lineIcon("circle", <circle cx="12" cy="12" r="9" />);

export const LayersIcon = lineIcon("layers", (
  <>
    <path d="m12 3 9 5-9 5-9-5z" />
    <path d="m3 13 9 5 9-5" />
  </>
));

export const InboxIcon = lineIcon("inbox", (
  <>
    <path d="M3 13h5l1.5 3h5l1.5-3h5" />
    <path d="M5.5 5h13L21 13v6H3v-6z" />
  </>
));

export const BookIcon = lineIcon("book", (
  <>
    <path d="M4 5.5A2.5 2.5 0 0 1 6.5 3H20v16H6.5A2.5 2.5 0 0 0 4 21.5z" />
    <path d="M4 21.5V5.5M8 7h8" />
  </>
));

export const ArchiveBoxIcon = lineIcon("archive-box", (
  <>
    <rect x="3" y="4" width="18" height="4" rx="1" />
    <path d="M5 8v11a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1V8M10 12h4" />
  </>
));

export const PlusIcon = lineIcon("plus", <path d="M12 5v14M5 12h14" />);

export const SidebarIcon = lineIcon("sidebar", (
  <>
    <rect x="3" y="4" width="18" height="16" rx="2" />
    <path d="M9 4v16" />
  </>
));

export const SwitchIcon = lineIcon("switch", <path d="M7 4 3 8l4 4M3 8h14M17 20l4-4-4-4M21 16H7" />);

export const SettingsIcon = lineIcon("settings", (
  <>
    <circle cx="12" cy="12" r="3" />
    <path d="M12 2v3M12 19v3M4.9 4.9 7 7M17 17l2.1 2.1M2 12h3M19 12h3M4.9 19.1 7 17M17 7l2.1-2.1" />
  </>
));

export const CollapseDownIcon = lineIcon("collapse-down", <path d="M4 14h16M8 18h8M12 4v7M9 8l3 3 3-3" />);

export const MaximizeIcon = lineIcon("maximize", <path d="M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5" />);

export const RestoreSizeIcon = lineIcon("restore-size", <path d="M9 4v5H4M15 4v5h5M9 20v-5H4M15 20v-5h5" />);

export const PenIcon = lineIcon("pen", <path d="M4 20h4L19 9l-4-4L4 16zM13.5 6.5l4 4" />);

// The window buttons are drawn on a 10-pixel grid.
export const WindowMinimizeIcon = lineIcon("window-minimize", <path d="M0 5h10" />, "0 0 10 10");
export const WindowMaximizeIcon = lineIcon("window-maximize", <rect x="0.5" y="0.5" width="9" height="9" />, "0 0 10 10");
export const WindowRestoreIcon = lineIcon("window-restore", (
  <>
    <rect x="0.5" y="2.5" width="7" height="7" />
    <path d="M2.5 2.5V.5h7v7h-2" />
  </>
), "0 0 10 10");
export const WindowCloseIcon = lineIcon("window-close", <path d="M0 0l10 10M10 0 0 10" />, "0 0 10 10");
