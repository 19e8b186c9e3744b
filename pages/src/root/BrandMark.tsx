// The product mark: an open ring, its quarter from the top to the right left out, round a dot.

export interface BrandMarkProps {
  size?: number;
  className?: string;
}

export function BrandMark({ size = 32, className }: BrandMarkProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 32 32"
      aria-hidden="true"
      className={className ? `mor-brand ${className}` : "mor-brand"}
      data-brand-mark=""
    >
      <path d="M16 4.5a11.5 11.5 0 1 0 11.5 11.5" fill="none" stroke="currentColor" strokeWidth={2.6} strokeLinecap="round" />
      <circle cx="16" cy="16" r="2.6" fill="currentColor" />
    </svg>
  );
}
